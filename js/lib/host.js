// What veilmark-page's code in WebAssembly needs of Node.js to run as the
// program: the file system calls of its platform layer (src/wasm/host.h)
// over node:fs, and WASI's calls for the C library's streams, standard
// output and error and the files it writes.  What the program does with
// them, from its options to its messages, is all in the module.
import * as fs from "node:fs";
import * as tty from "node:tty";
import { REFERENCES_ONLY, TROUBLE, callIn, instantiate, nameBytes, outOfMemory, place } from "./module.js";

// WASI's error numbers, in order; Node.js names a system error the same way.
// The module words each as the native program does.
const errorNames = [
  "SUCCESS", "E2BIG", "EACCES", "EADDRINUSE", "EADDRNOTAVAIL", "EAFNOSUPPORT", "EAGAIN", "EALREADY", "EBADF",
  "EBADMSG", "EBUSY", "ECANCELED", "ECHILD", "ECONNABORTED", "ECONNREFUSED", "ECONNRESET", "EDEADLK",
  "EDESTADDRREQ", "EDOM", "EDQUOT", "EEXIST", "EFAULT", "EFBIG", "EHOSTUNREACH", "EIDRM", "EILSEQ",
  "EINPROGRESS", "EINTR", "EINVAL", "EIO", "EISCONN", "EISDIR", "ELOOP", "EMFILE", "EMLINK", "EMSGSIZE",
  "EMULTIHOP", "ENAMETOOLONG", "ENETDOWN", "ENETRESET", "ENETUNREACH", "ENFILE", "ENOBUFS", "ENODEV", "ENOENT",
  "ENOEXEC", "ENOLCK", "ENOLINK", "ENOMEM", "ENOMSG", "ENOPROTOOPT", "ENOSPC", "ENOSYS", "ENOTCONN", "ENOTDIR",
  "ENOTEMPTY", "ENOTRECOVERABLE", "ENOTSOCK", "ENOTSUP", "ENOTTY", "ENXIO", "EOVERFLOW", "EOWNERDEAD", "EPERM",
  "EPIPE", "EPROTO", "EPROTONOSUPPORT", "EPROTOTYPE", "ERANGE", "EROFS", "ESPIPE", "ESRCH", "ESTALE",
  "ETIMEDOUT", "ETXTBSY", "EXDEV", "ENOTCAPABLE"
];
const errorNumbers = new Map(errorNames.map((name, number) => [name, number]));
const EIO = errorNumbers.get("EIO"), EBADF = errorNumbers.get("EBADF"), ESPIPE = errorNumbers.get("ESPIPE");
const ENOMEM = errorNumbers.get("ENOMEM");

// The error number of what a call threw; what is not a system error is a
// fault here, and goes on.
function errorNumber(error) {
  if (typeof error?.code !== "string" || !(error instanceof Error)) throw error;
  return errorNumbers.get(error.code) ?? EIO;
}

// 0, or the error number of what the operation threw.
function attempt(operation) {
  try {
    operation();
    return 0;
  } catch (error) {
    return errorNumber(error);
  }
}

// A pipe that another program made non-blocking answers EAGAIN until it
// has room or data: wait a little and try again.
function retrying(operation) {
  for (;;) {
    try {
      return operation();
    } catch (error) {
      if (error.code !== "EAGAIN") throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1);
    }
  }
}

function writeAll(fd, bytes) {
  for (let offset = 0; offset < bytes.length;) {
    offset += retrying(() => fs.writeSync(fd, bytes, offset, bytes.length - offset));
  }
}

// Standard output as the GNU C library buffers a stream that the native
// program has set to be buffered whole: a buffer of the pipe's or file's
// block size (8 KiB at most), written out only when a write does not fit
// in it, whole blocks of the rest then written at once and the last part
// kept.  The module's C library hands over each write as it is made, so
// that with standard error on the same pipe both come out interleaved as
// the native program's do.  After an error what was held is dropped, and
// the error is kept for the stream's close.
class Output {
  constructor(fd) {
    this.fd = fd;
    let block = 8192;
    try {
      const size = fs.fstatSync(fd).blksize;
      if (size > 0 && size < block) block = size;
    } catch {
      // no standard output: its first write says so
    }
    this.buffer = Buffer.alloc(block);
    this.held = 0;
    this.error = 0;
  }

  // 0, or the error number of the write that failed.
  write(bytes) {
    const room = this.buffer.length - this.held;
    if (bytes.length <= room) {
      this.buffer.set(bytes, this.held);
      this.held += bytes.length;
      return 0;
    }
    this.buffer.set(bytes.subarray(0, room), this.held);
    this.held = this.buffer.length;
    const rest = bytes.subarray(room);
    const whole = rest.length - (rest.length % this.buffer.length);
    const failed = this.flush() || attempt(() => writeAll(this.fd, rest.subarray(0, whole)));
    if (failed) return failed;
    this.buffer.set(rest.subarray(whole));
    this.held = rest.length - whole;
    return 0;
  }

  flush() {
    const held = this.buffer.subarray(0, this.held);
    this.held = 0;
    const failed = attempt(() => writeAll(this.fd, held));
    if (failed) this.error = failed;
    return failed;
  }

  close() {
    return this.flush() || this.error;
  }
}

// The kinds of HostStatus, and a folder entry's.
const REGULAR = 0, FOLDER = 1, LINK = 2, OTHER = 3;

function kindOf(entry) {
  if (entry.isFile()) return REGULAR;
  if (entry.isDirectory()) return FOLDER;
  return entry.isSymbolicLink() ? LINK : OTHER;
}

// WASI's file types, for fd_filestat_get.
function fileType(info) {
  if (info.isFile()) return 4;
  if (info.isDirectory()) return 3;
  if (info.isCharacterDevice()) return 2;
  if (info.isBlockDevice()) return 1;
  if (info.isSocket()) return 6;
  return info.isSymbolicLink() ? 7 : 0;
}

// How host_open opens a path: for reading, a new file for writing that its
// owner alone may read until it takes the original's permissions (as
// mkstemp makes one), a folder to sync.
const openings = [["r"], ["wx", 0o600], ["r"]];

// The imports of an instance, over the memory of the module that
// module() gives once it is made.
function imports(module) {
  const output = new Output(1);
  const memory = () => new DataView(module().memory.buffer);
  const bytes = (pointer, size) => Buffer.from(new Uint8Array(module().memory.buffer, pointer, size));
  // Bytes for the module, in room it allocates: their address and size at out.
  const give = (given, out) => {
    const pointer = module().veilmark_alloc(given.length) >>> 0;
    if (pointer === 0) return ENOMEM;
    new Uint8Array(module().memory.buffer, pointer, given.length).set(given);
    memory().setUint32(out, pointer, true);
    memory().setUint32(out + 4, given.length, true);
    return 0;
  };
  // Each of the buffers of a WASI list of them (iovec), in turn.
  const buffers = (list, count) => {
    const found = [];
    for (let i = 0; i < count; ++i) {
      const at = memory().getUint32(list + 8 * i, true), size = memory().getUint32(list + 8 * i + 4, true);
      found.push(new Uint8Array(module().memory.buffer, at, size));
    }
    return found;
  };
  const host = {
    stat: (path, size, follow, out) => attempt(() => {
      const info = (follow ? fs.statSync : fs.lstatSync)(bytes(path, size), { bigint: true });
      const view = memory();
      [kindOf(info), info.mode, info.uid, info.gid].forEach((value, i) => view.setUint32(out + 4 * i, Number(value), true));
      view.setBigUint64(out + 16, info.dev, true);
      view.setBigUint64(out + 24, info.ino, true);
      view.setBigUint64(out + 32, info.size, true);
      view.setBigInt64(out + 40, info.mtimeNs, true);
    }),
    open: (path, size, how, out) => attempt(() => {
      const fd = fs.openSync(bytes(path, size), ...openings[how]);
      memory().setInt32(out, fd, true);
    }),
    real_path: (path, size, out) => {
      let resolved;
      const failed = attempt(() => { resolved = fs.realpathSync(bytes(path, size), { encoding: "buffer" }); });
      return failed !== 0 ? failed : give(resolved, out);
    },
    list_folder: (path, size, out) => {
      const listing = [];
      const failed = attempt(() => {
        for (const entry of fs.readdirSync(bytes(path, size), { withFileTypes: true, encoding: "buffer" })) {
          listing.push(Buffer.of(kindOf(entry)), entry.name, Buffer.of(0));
        }
      });
      return failed !== 0 ? failed : give(Buffer.concat(listing), out);
    },
    fsync: (fd) => attempt(() => fs.fsyncSync(fd)),
    fchmod: (fd, mode) => attempt(() => fs.fchmodSync(fd, mode)),
    fchown: (fd, owner, group) => attempt(() => fs.fchownSync(fd, owner, group)),
    rename: (from, fromSize, to, toSize) => attempt(() => fs.renameSync(bytes(from, fromSize), bytes(to, toSize))),
    unlink: (path, size) => attempt(() => fs.unlinkSync(bytes(path, size))),
    mkdir: (path, size, mode) => attempt(() => fs.mkdirSync(bytes(path, size), mode)),
    chmod: (path, size, mode) => attempt(() => fs.chmodSync(bytes(path, size), mode)),
    input_is_terminal: () => (tty.isatty(0) ? 1 : 0),
    owner: (owner, group) => {
      memory().setUint32(owner, process.geteuid(), true);
      memory().setUint32(group, process.getegid(), true);
    },
    flush_output: () => { output.flush(); },
    clock: () => Date.now() >>> 0,
  };
  const wasi = {
    fd_write: (fd, list, count, written) => {
      const bytes = Buffer.concat(buffers(list, count));
      const failed = fd === 1 ? output.write(bytes) : attempt(() => writeAll(fd, bytes));
      memory().setUint32(written, failed ? 0 : bytes.length, true);
      return failed;
    },
    fd_read: (fd, list, count, read) => {
      let total = 0;
      const failed = attempt(() => {
        for (const buffer of buffers(list, count)) {
          const got = retrying(() => fs.readSync(fd, buffer, 0, buffer.length, null));
          total += got;
          if (got < buffer.length) break;
        }
      });
      memory().setUint32(read, total, true);
      return failed;
    },
    // The standard streams stay open for Node.js.
    fd_close: (fd) => {
      if (fd === 1) return output.close();
      return fd > 2 ? attempt(() => fs.closeSync(fd)) : 0;
    },
    fd_seek: () => ESPIPE,
    // No descriptor is a terminal: standard output is buffered whole.
    fd_fdstat_get: () => EBADF,
    // Only for a stream opened to append, which the module never opens.
    fd_fdstat_set_flags: () => errorNumbers.get("ENOSYS"),
    fd_filestat_get: (fd, out) => attempt(() => {
      const info = fs.fstatSync(fd, { bigint: true });
      const view = memory();
      view.setBigUint64(out, info.dev, true);
      view.setBigUint64(out + 8, info.ino, true);
      view.setUint8(out + 16, fileType(info));
      view.setBigUint64(out + 24, info.nlink, true);
      view.setBigUint64(out + 32, info.size, true);
      view.setBigUint64(out + 40, info.atimeNs, true);
      view.setBigUint64(out + 48, info.mtimeNs, true);
      view.setBigUint64(out + 56, info.ctimeNs, true);
    }),
  };
  return { veilmark_host: host, wasi_snapshot_preview1: wasi };
}

// An instance whose program runs over node:fs.
function programInstance() {
  let instance = null;
  instance = instantiate(imports(() => instance.exports));
  return instance.exports;
}

// A module out of memory traps, or cannot give room for the arguments.
const ranOutOfMemory = (error) => error instanceof WebAssembly.RuntimeError || error?.code === "VEILMARK_OUT_OF_MEMORY";

/**
 * veilmark-page run with the arguments (strings) and the environment:
 * returns its exit status.  The run ends where the module's memory runs
 * out, with the message and status of a program out of memory.
 */
export function runProgram(argv, environment) {
  const module = programInstance();
  try {
    const words = ["veilmark-page", ...argv];
    const epoch = environment.SOURCE_DATE_EPOCH;
    const strings = [...words, ...(epoch === undefined ? [] : [epoch])].map((word) => place(module, nameBytes(word)));
    const { pointer: list } = place(module, new Uint8Array(4 * (words.length + 1)));
    const pointers = new Uint32Array(module.memory.buffer, list, words.length + 1);
    words.forEach((_, i) => { pointers[i] = strings[i].pointer; });
    return module.veilmark_run_program(words.length, list, epoch === undefined ? 0 : strings[words.length].pointer);
  } catch (error) {
    if (!ranOutOfMemory(error)) throw error;
    fs.writeSync(2, "veilmark-page: out of memory\n");
    return 2;
  }
}

/**
 * Rewrites every file under the folder that veilmark-page -i reads (pages,
 * feeds, JSON files, scripts; text files only checked) in place, as it
 * walks them (those with nothing to hide are not written), with the seed
 * and, with referencesOnly, no filler comment; the files in done (paths
 * from the folder, with "/") are left out.  Returns the --check report of
 * what stays exposed, each file under its path from the folder.
 */
export function hideSiteFolder(folder, { seed, referencesOnly = false, settings = "", done = [] }) {
  const names = done.map((name) => `${name}\0`).join("") + "\0";
  let result;
  try {
    result = callIn(programInstance(), [nameBytes(folder), nameBytes(settings), new TextEncoder().encode(names)],
      (module, [name, lines, list]) => module.veilmark_hide_site_folder(name.pointer, seed,
        referencesOnly ? REFERENCES_ONLY : 0, lines.pointer, list.pointer), true);
  } catch (error) {
    if (!ranOutOfMemory(error)) throw error;
    throw outOfMemory();
  }
  if (result.status === TROUBLE) throw new Error(`veilmark: ${result.output}`);
  return result.output;
}

/**
 * The settings of a site whose project's root is the folder: its
 * veilmark.json's (the nearest, in the folder or its parents) with the
 * plug-in's own exclude and allow over them, as veilmark-page's command
 * line is; as { settings, referencesOnly }, settings the lines that the
 * module's calls take.  A bad pattern, address or configuration file throws
 * with veilmark-page's message.
 */
export function siteSettings(root, { exclude = [], allow = [], referencesOnly = false } = {}) {
  const lines = [...[exclude].flat().map((pattern) => `exclude\t${pattern}\n`),
    ...[allow].flat().map((address) => `allow\t${address}\n`), referencesOnly ? "referencesOnly\n" : ""].join("");
  const result = callIn(programInstance(), [nameBytes(root), nameBytes(lines)], (module, [name, text]) =>
    module.veilmark_site_settings(name.pointer, text.pointer), true);
  if (result.status === TROUBLE) throw new Error(`veilmark: ${result.output}`);
  return { settings: result.output, referencesOnly: result.output.split("\n").includes("referencesOnly") };
}
