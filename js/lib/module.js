// veilmark.wasm: the page module of veilmark-page, built to WebAssembly, and
// the calls into it.  Pages go in and come out as bytes in the module's
// linear memory; nothing in it reads a file or a clock.

const moduleUrl = new URL("../veilmark.wasm", import.meta.url);
const compiled = await WebAssembly.compile(await load(moduleUrl));

async function load(url) {
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`veilmark: cannot load ${url}: ${response.status}`);
  return response.arrayBuffer();
}

// The C library's stdio is linked in for its memory streams, and with it
// these three for the standard streams, which the module never uses: each
// answers ENOSYS.
const ENOSYS = 52;
const imports = {
  wasi_snapshot_preview1: { fd_close: () => ENOSYS, fd_seek: () => ENOSYS, fd_write: () => ENOSYS },
};

const OK = 0, UTF16_PAGE = 1, OUT_OF_MEMORY = 2;
export const REFERENCES_ONLY = 1;

/** A page that veilmark-page refuses, or a module that ran out of memory. */
export class VeilmarkError extends Error {
  constructor(message, code) {
    super(message);
    this.name = "VeilmarkError";
    this.code = code;
  }
}

let instance = null;

function exports() {
  if (instance === null) {
    instance = new WebAssembly.Instance(compiled, imports);
    instance.exports._initialize();
  }
  return instance.exports;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

// Up to this size a string is encoded straight into the module's memory,
// in room for its longest UTF-8; a longer one is encoded first, so that a
// page that fits is not refused for the room its encoding might have taken.
const DIRECT_STRING = 64 * 1024 * 1024;

// Puts an input into the module's memory: bytes as they are, a string as
// UTF-8.  Returns its address and its size.  Addresses are unsigned: the
// module returns them as 32-bit integers, which JavaScript reads as signed.
function place(module, input) {
  if (typeof input === "string" && input.length * 3 > DIRECT_STRING) input = encoder.encode(input);
  const room = typeof input === "string" ? input.length * 3 : input.length;
  const pointer = module.veilmark_alloc(room) >>> 0;
  if (pointer === 0) throw new VeilmarkError("out of memory", "VEILMARK_OUT_OF_MEMORY");
  const view = new Uint8Array(module.memory.buffer, pointer, room);
  if (typeof input !== "string") {
    view.set(input);
    return { pointer, size: input.length };
  }
  return { pointer, size: encoder.encodeInto(input, view).written };
}

// Places the inputs, runs the call with their addresses and sizes, and
// returns the Result's output, as text or as bytes, and its count.  A trap
// (the C++ library aborting when an allocation fails) leaves the instance
// in no state to go on with: the next call takes a new one.
function call(inputs, run, asText) {
  const module = exports();
  const placed = [];
  try {
    for (const input of inputs) placed.push(place(module, input));
    // The call may grow the memory, which detaches the buffer of before.
    const resultPointer = run(module, placed) >>> 0;
    const [status, data, size, count] = new Uint32Array(module.memory.buffer, resultPointer, 4);
    // UTF-16 or UTF-32: the module's refusal names which.
    if (status === UTF16_PAGE) throw new VeilmarkError(whyRefused(inputs[0], STANDARD_INPUT), "VEILMARK_UTF16");
    if (status === OUT_OF_MEMORY) throw new VeilmarkError("out of memory", "VEILMARK_OUT_OF_MEMORY");
    if (status !== OK) throw new Error(`veilmark: unknown status ${status}`);
    const output = new Uint8Array(module.memory.buffer, data, size);
    return { output: asText ? decoder.decode(output) : output.slice(), count };
  } catch (error) {
    if (!(error instanceof WebAssembly.RuntimeError)) throw error;
    instance = null;
    throw new VeilmarkError(`out of memory (${error.message})`, "VEILMARK_OUT_OF_MEMORY");
  } finally {
    if (instance !== null) for (const { pointer } of placed) module.veilmark_free(pointer);
  }
}

/**
 * The page (bytes, or a string taken as UTF-8) rewritten as veilmark-page
 * writes it with the seed, with REFERENCES_ONLY in flags as with
 * --references-only, and with encoding (a label, bytes) as with
 * --encoding=LABEL.  The output is a string for a string; changed says
 * whether any address was hidden.
 */
export function rewritePage(page, seed, flags = 0, encoding = null) {
  const { output, count } = call([page, ...labelInput(encoding)], (module, [text, label]) =>
    module.veilmark_rewrite(text.pointer, text.size, seed, flags, label ? label.pointer : 0), typeof page === "string");
  return { output, changed: count !== 0 };
}

// A name as the module takes it: bytes and a closing NUL.
function nameBytes(name) {
  const bytes = new Uint8Array(name.length + 1);
  bytes.set(name);
  return bytes;
}

// An encoding's label (bytes) as an input of a call: none for null.
function labelInput(encoding) {
  return encoding === null ? [] : [nameBytes(encoding)];
}

/** Whether veilmark-page --encoding takes the label (bytes): an encoding has it. */
export function encodingKnown(label) {
  const module = exports();
  const { pointer } = place(module, nameBytes(label));
  try {
    return module.veilmark_encoding_known(pointer) !== 0;
  } finally {
    module.veilmark_free(pointer);
  }
}

/**
 * What veilmark-page --check prints for the page under the name, as bytes;
 * with plainOnly, only the addresses in plain form; with encoding (a label,
 * bytes) as with --encoding=LABEL.
 */
export function checkPage(page, name, plainOnly = false, encoding = null) {
  const { output, count } = call([page, nameBytes(name), ...labelInput(encoding)], (module, [text, nameText, label]) =>
    module.veilmark_check(text.pointer, text.size, nameText.pointer, plainOnly ? 1 : 0, label ? label.pointer : 0),
  false);
  return { report: output, count };
}

const STANDARD_INPUT = encoder.encode("-");

/**
 * Why veilmark-page leaves the page read from the file of that name (bytes)
 * as it is, in the words of its message, or "" to take it.
 */
export function whyRefused(page, name) {
  return call([page, nameBytes(name)], (module, [text, nameText]) =>
    module.veilmark_why_refused(text.pointer, text.size, nameText.pointer), true).output;
}

/**
 * What veilmark-page says on standard error about the pages of a run, as
 * bytes: begun with start, then for each page done, after its rewrite or
 * check, add under its name (bytes); finish gives the total and the advice.
 */
export const summary = {
  start(check, verbose) {
    if (!exports().veilmark_summary_start(check ? 1 : 0, verbose ? 1 : 0)) {
      throw new VeilmarkError("out of memory", "VEILMARK_OUT_OF_MEMORY");
    }
  },
  add(name) {
    return call([nameBytes(name)], (module, [nameText]) => module.veilmark_summary_add(nameText.pointer), false)
      .output;
  },
  finish() {
    return call([], (module) => module.veilmark_summary_finish(), false).output;
  },
};
