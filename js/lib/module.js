// veilmark.wasm: the page module of veilmark-page, built to WebAssembly, and
// the calls into it.  Pages go in and come out as bytes in the module's
// linear memory; nothing in it reads a file or a clock.

const place = new URL("../veilmark.wasm", import.meta.url);
const compiled = await WebAssembly.compile(await load(place));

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

// Copies the arrays into the module, runs call with their addresses and
// returns the Result's bytes and count.  A trap (the C++ library aborting
// when an allocation fails) leaves the instance in no state to go on with:
// the next call takes a new one.
function call(inputs, run) {
  const module = exports();
  const pointers = [];
  try {
    for (const input of inputs) {
      const pointer = module.veilmark_alloc(input.length);
      if (pointer === 0) throw new VeilmarkError("out of memory", "VEILMARK_OUT_OF_MEMORY");
      new Uint8Array(module.memory.buffer, pointer, input.length).set(input);
      pointers.push(pointer);
    }
    // The call may grow the memory, which detaches the buffer of before.
    const resultPointer = run(module, pointers);
    const [status, data, size, count] = new Uint32Array(module.memory.buffer, resultPointer, 4);
    if (status === UTF16_PAGE) throw new VeilmarkError("UTF-16 page, left as it is", "VEILMARK_UTF16");
    if (status === OUT_OF_MEMORY) throw new VeilmarkError("out of memory", "VEILMARK_OUT_OF_MEMORY");
    if (status !== OK) throw new Error(`veilmark: unknown status ${status}`);
    return { bytes: new Uint8Array(module.memory.buffer, data, size).slice(), count };
  } catch (error) {
    if (!(error instanceof WebAssembly.RuntimeError)) throw error;
    instance = null;
    throw new VeilmarkError(`out of memory (${error.message})`, "VEILMARK_OUT_OF_MEMORY");
  } finally {
    if (instance !== null) for (const pointer of pointers) module.veilmark_free(pointer);
  }
}

/**
 * The page rewritten as veilmark-page writes it with the seed; spans are
 * pairs of byte offsets, in order, where text gets references alone.
 * changed says whether any address was hidden.
 */
export function rewriteBytes(page, seed, flags = 0, spans = []) {
  const spanBytes = new Uint8Array(new Uint32Array(spans).buffer);
  const { bytes, count } = call([page, spanBytes], (module, [pagePointer, spanPointer]) =>
    module.veilmark_rewrite(pagePointer, page.length, seed, flags, spanPointer, spans.length / 2));
  return { bytes, changed: count !== 0 };
}

/**
 * What veilmark-page --check prints for the page under the name (bytes);
 * with plainOnly, only the addresses in plain form.
 */
export function checkBytes(page, name, plainOnly = false) {
  const nameBytes = new Uint8Array(name.length + 1);
  nameBytes.set(name);
  const { bytes, count } = call([page, nameBytes], (module, [pagePointer, namePointer]) =>
    module.veilmark_check(pagePointer, page.length, namePointer, plainOnly ? 1 : 0));
  return { report: bytes, count };
}
