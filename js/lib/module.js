// veilmark.wasm: veilmark-page's own code built to WebAssembly, and the
// calls into it.  Pages go in and come out as bytes in the module's linear
// memory; each call returns a result that is read here and freed.  The page
// calls need nothing from their host but memory; the program's calls need
// the files and streams that host.js gives them.

import { compiled } from "#wasm";

// The module imports what its program needs of a host; the page calls use
// none of it, and each answers ENOSYS.
const ENOSYS = 52;
function stubs() {
  const imports = {};
  for (const { module, name, kind } of WebAssembly.Module.imports(compiled)) {
    if (kind === "function") (imports[module] ??= {})[name] = () => ENOSYS;
  }
  return imports;
}

const OK = 0, UTF16_PAGE = 1, OUT_OF_MEMORY = 2, NO_SEED = 4, UNKNOWN_ENCODING = 5;
export const TROUBLE = 3;
export const REFERENCES_ONLY = 1;

/** A page or an encoding that veilmark-page refuses, or a module that ran out of memory. */
export class VeilmarkError extends Error {
  constructor(message, code) {
    super(message);
    this.name = "VeilmarkError";
    this.code = code;
  }
}

/** The error of a module that ran out of memory. */
export const outOfMemory = (detail = "") => new VeilmarkError(`out of memory${detail}`, "VEILMARK_OUT_OF_MEMORY");

/** A new instance of the module with the imports, its C library set up. */
export function instantiate(imports) {
  const instance = new WebAssembly.Instance(compiled, imports);
  instance.exports._initialize();
  return instance;
}

let instance = null;

function exports() {
  if (instance === null) instance = instantiate(stubs());
  return instance.exports;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

// Up to this size a string is encoded straight into the module's memory,
// in room for its longest UTF-8; a longer one is encoded first, so that a
// page that fits is not refused for the room its encoding might have taken.
const DIRECT_STRING = 64 * 1024 * 1024;

/**
 * Puts an input into the module's memory: bytes as they are, a string as
 * UTF-8.  Returns its address and its size.  Addresses are unsigned: the
 * module returns them as 32-bit integers, which JavaScript reads as signed.
 */
export function place(module, input) {
  if (typeof input === "string" && input.length * 3 > DIRECT_STRING) input = encoder.encode(input);
  const room = typeof input === "string" ? input.length * 3 : input.length;
  const pointer = module.veilmark_alloc(room) >>> 0;
  if (pointer === 0) throw outOfMemory();
  const view = new Uint8Array(module.memory.buffer, pointer, room);
  if (typeof input !== "string") {
    view.set(input);
    return { pointer, size: input.length };
  }
  return { pointer, size: encoder.encodeInto(input, view).written };
}

/** A string or bytes as the module takes a name: its UTF-8 and a closing NUL. */
export function nameBytes(name) {
  const bytes = typeof name === "string" ? encoder.encode(name) : name;
  const named = new Uint8Array(bytes.length + 1);
  named.set(bytes);
  return named;
}

/**
 * Places the inputs, runs the call with their addresses and sizes, and
 * returns the result's status, its data (as text or as bytes) and its
 * count, the result freed.  A page refused or memory exhausted throws.
 */
export function callIn(module, inputs, run, asText) {
  const placed = [];
  let trapped = false;
  try {
    for (const input of inputs) placed.push(place(module, input));
    // The call may grow the memory, which detaches the buffer of before.
    const resultPointer = run(module, placed) >>> 0;
    if (resultPointer === 0) throw outOfMemory();
    const [status, data, size, count] = new Uint32Array(module.memory.buffer, resultPointer, 4);
    const bytes = new Uint8Array(module.memory.buffer, data, size);
    const refused = status === UTF16_PAGE || status === UNKNOWN_ENCODING;
    const output = asText || refused ? decoder.decode(bytes) : bytes.slice();
    module.veilmark_result_free(resultPointer);
    // UTF-16 or UTF-32: the module's refusal names which.
    if (status === UTF16_PAGE) throw new VeilmarkError(output, "VEILMARK_UTF16");
    if (status === UNKNOWN_ENCODING) throw new VeilmarkError(output, "VEILMARK_ENCODING");
    if (status === OUT_OF_MEMORY) throw outOfMemory();
    if (status !== OK && status !== TROUBLE && status !== NO_SEED) throw new Error(`veilmark: unknown status ${status}`);
    return { status, output, count };
  } catch (error) {
    trapped = error instanceof WebAssembly.RuntimeError;
    throw error;
  } finally {
    if (!trapped) for (const { pointer } of placed) module.veilmark_free(pointer);
  }
}

// callIn on the page calls' instance.  A trap (the C++ library aborting
// when an allocation fails) leaves the instance in no state to go on with:
// the next call takes a new one.
function call(inputs, run, asText) {
  try {
    return callIn(exports(), inputs, run, asText);
  } catch (error) {
    if (!(error instanceof WebAssembly.RuntimeError)) throw error;
    instance = null;
    throw outOfMemory(` (${error.message})`);
  }
}

// The word of a kind (undefined for a page) as the module takes it, and a
// kind that the module does not know thrown as its words say.
const kindInput = (kind) => (kind === undefined ? [] : [nameBytes(String(kind))]);
const kindPointer = (placed) => (placed ? placed.pointer : 0);

function unknownKind(status, output) {
  if (status !== TROUBLE) return;
  throw new TypeError(`veilmark: ${typeof output === "string" ? output : decoder.decode(output)}`);
}

/**
 * The page (bytes, or a string taken as UTF-8) rewritten as veilmark-page
 * writes it with the seed, read as the kind ("page", "xml", "json",
 * "script", "text"; a page when undefined), with REFERENCES_ONLY in flags
 * as with --references-only, the addresses that the settings (the lines
 * of siteSettings) allow left as they are, and a page that declares no
 * encoding read in the one that the label names, as with --encoding (""
 * for none; one that names no encoding throws).  The output is a string
 * for a string; changed says whether any address was hidden.
 */
export function rewritePage(page, seed, flags = 0, kind = undefined, settings = "", encoding = "") {
  const { status, output, count } = call([page, nameBytes(settings), nameBytes(encoding), ...kindInput(kind)],
    (module, [text, settingsText, encodingText, kindText]) => module.veilmark_rewrite(text.pointer, text.size, seed,
      flags, kindPointer(kindText), settingsText.pointer, encodingText.pointer), typeof page === "string");
  unknownKind(status, output);
  return { output, changed: count !== 0 };
}

/**
 * What veilmark-page --check prints for the page under the name (a string
 * or bytes), read as the kind, as bytes; with plainOnly, only the addresses
 * in plain form; the addresses that the settings allow left out.
 */
export function checkPage(page, name, plainOnly = false, kind = undefined, settings = "") {
  const { status, output, count } = call([page, nameBytes(name), nameBytes(settings), ...kindInput(kind)],
    (module, [text, nameText, settingsText, kindText]) =>
      module.veilmark_check(text.pointer, text.size, nameText.pointer, plainOnly ? 1 : 0, kindPointer(kindText),
        settingsText.pointer),
    false);
  unknownKind(status, output);
  return { report: output, count };
}

/** Whether a pattern of the settings (siteSettings' lines) matches the file's path. */
export function excludedBy(path, settings) {
  if (!settings) return false;
  const { count } = call([nameBytes(path), nameBytes(settings)], (module, [pathText, settingsText]) =>
    module.veilmark_excluded(pathText.pointer, settingsText.pointer), true);
  return count !== 0;
}

/**
 * What veilmark-page's walk of a site reads the file under the name as
 * ("page", "xml", "json", "script", "text"), or null for a file that it
 * leaves unread (an image, a font, a name it does not know).
 */
export function siteKind(name) {
  const { output } = call([nameBytes(name)], (module, [nameText]) => module.veilmark_site_kind(nameText.pointer),
    true);
  return output === "" ? null : output;
}

/**
 * The seed that veilmark-page takes from SOURCE_DATE_EPOCH's value (or
 * undefined), as { given, seed }; a value it refuses throws.
 */
export function environmentSeed(sourceDateEpoch) {
  const inputs = sourceDateEpoch === undefined ? [] : [nameBytes(sourceDateEpoch)];
  const { status, output, count } = call(inputs, (module, [text]) =>
    module.veilmark_environment_seed(text ? text.pointer : 0), true);
  if (status === TROUBLE) throw new Error(`veilmark: ${output}`);
  return { given: status === OK, seed: count };
}

/**
 * What a response served with the Content-Type value is read as ("page",
 * "xml", "json"), or null for one that is passed on as it is.
 */
export function mediaKind(contentType) {
  const { output } = call([nameBytes(contentType)], (module, [typeText]) => module.veilmark_media_kind(typeText.pointer),
    true);
  return output === "" ? null : output;
}

/** The charset parameter of the Content-Type value, as a browser reads it; "" for none. */
export function mediaCharset(contentType) {
  return call([nameBytes(contentType)], (module, [typeText]) => module.veilmark_media_charset(typeText.pointer),
    true).output;
}

/** The seed of the page at the URL under the site's key, as the web servers' modules take it. */
export function keyedSeed(key, url) {
  const { count } = call([key, url], (module, [keyText, urlText]) =>
    module.veilmark_keyed_seed(keyText.pointer, keyText.size, urlText.pointer, urlText.size), true);
  return count >>> 0;
}
