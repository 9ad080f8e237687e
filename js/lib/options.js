// veilmark-page's command line, in the GNU form, word for word as the native
// program parses it: long options with "=" or a separate argument, any
// unambiguous beginning of a long option's name, options and files in any
// order, "--" before files that look like options.  A new option is a row in
// longOptions (and in shortOptions) and a field of the result.

const longOptions = [
  { name: "in-place", set: (options) => { options.inPlace = true; } },
  { name: "check", set: (options) => { options.check = true; } },
  { name: "verbose", set: (options) => { options.verbose = true; } },
  { name: "references-only", set: (options) => { options.referencesOnly = true; } },
  { name: "jobs", argument: true, set: (options, text) => { options.jobsText = text; } },
  { name: "seed", argument: true, set: (options, text) => { options.seedText = text; } },
  { name: "encoding", argument: true, set: (options, text) => { options.encoding = text; } },
  { name: "help", set: (options) => { options.help = true; }, ends: true },
  { name: "version", set: (options) => { options.version = true; }, ends: true },
];

const shortOptions = { i: "in-place", v: "verbose", j: "jobs", h: "help" };

// The most threads -j gives the native program.
const maxJobs = 1024;

const quoted = (text) => `'${text}'`;

// The longest decimal number; its value modulo 2^32 and whether it fits.
function parseDecimal(text) {
  if (!/^[0-9]+$/.test(text)) return null;
  const exact = BigInt(text);
  return { value: Number(exact % 2n ** 32n), fits: exact < 2n ** 32n };
}

function findLong(name) {
  const exact = longOptions.find((option) => option.name === name);
  if (exact) return { option: exact };
  const found = longOptions.filter((option) => option.name.startsWith(name));
  if (found.length > 1) return { error: `option ${quoted(`--${name}`)} is ambiguous` };
  if (found.length === 0) return { error: `unrecognized option ${quoted(`--${name}`)}` };
  return { option: found[0] };
}

function blank() {
  return {
    inPlace: false, check: false, verbose: false, referencesOnly: false, help: false, version: false,
    seedGiven: false, seed: 0, jobs: 0, encoding: null, files: [],
  };
}

// Reads the options and files of argv (without the program's name); an
// error is what is wrong in the words of GNU getopt.  --help or --version
// ends the parsing.
function readArguments(argv, options) {
  let onlyFiles = false;
  for (let i = 0; i < argv.length; ++i) {
    const argument = argv[i];
    if (onlyFiles || argument[0] !== "-" || argument.length === 1) {
      options.files.push(argument);
    } else if (argument === "--") {
      onlyFiles = true;
    } else if (argument[1] === "-") {
      const equals = argument.indexOf("=");
      const { option, error } = findLong(argument.slice(2, equals < 0 ? undefined : equals));
      if (error) return { error };
      const name = quoted(`--${option.name}`);
      let value;
      if (option.argument) {
        if (equals >= 0) value = argument.slice(equals + 1);
        else if (i + 1 < argv.length) value = argv[++i];
        else return { error: `option ${name} requires an argument` };
      } else if (equals >= 0) {
        return { error: `option ${name} doesn't allow an argument` };
      }
      option.set(options, value);
      if (option.ends) return { ended: true };
    } else {
      const letters = Array.from(argument.slice(1));
      for (let k = 0; k < letters.length; ++k) {
        const letter = letters[k];
        const option = longOptions.find((candidate) => candidate.name === shortOptions[letter]);
        if (!option) return { error: `invalid option -- ${quoted(letter)}` };
        if (option.argument) {
          // Its value is the rest of the word ("-j4") or the next one.
          if (k + 1 < letters.length) option.set(options, letters.slice(k + 1).join(""));
          else if (i + 1 < argv.length) option.set(options, argv[++i]);
          else return { error: `option requires an argument -- ${quoted(letter)}` };
          break;
        }
        option.set(options);
        if (option.ends) return { ended: true };
      }
    }
  }
  return {};
}

/** { options } or { error }, with sourceDateEpoch SOURCE_DATE_EPOCH's value or undefined. */
export function parseOptions(argv, sourceDateEpoch) {
  const options = blank();
  const { error, ended } = readArguments(argv, options);
  if (error) return { error };
  if (ended) return { options };
  if (options.inPlace && options.check) return { error: "--check and --in-place cannot be used together" };
  if (options.files.length === 0) {
    if (options.inPlace) return { error: "--in-place needs a FILE" };
    options.files.push("-");
  }
  if (options.inPlace && options.files.includes("-")) return { error: "--in-place cannot rewrite standard input" };
  if (options.jobsText !== undefined) {
    const jobs = parseDecimal(options.jobsText);
    if (jobs === null || !jobs.fits || jobs.value === 0 || jobs.value > maxJobs) {
      return { error: `invalid number of jobs ${quoted(options.jobsText)}` };
    }
    options.jobs = jobs.value;
  }
  delete options.jobsText;
  if (options.seedText !== undefined) {
    const seed = parseDecimal(options.seedText);
    if (seed === null || !seed.fits) return { error: `invalid seed ${quoted(options.seedText)}` };
    Object.assign(options, { seed: seed.value, seedGiven: true });
  } else if (sourceDateEpoch !== undefined && sourceDateEpoch !== "") {
    // An empty value counts as unset, as other tools that read it take it.
    // Seconds since 1970, which outgrow 32 bits in 2106: the seed is the
    // value modulo 2^32.
    const seed = parseDecimal(sourceDateEpoch);
    if (seed === null) return { error: `invalid SOURCE_DATE_EPOCH ${quoted(sourceDateEpoch)}` };
    Object.assign(options, { seed: seed.value, seedGiven: true });
  }
  delete options.seedText;
  return { options };
}
