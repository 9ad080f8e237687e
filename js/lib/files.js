// Files as veilmark-page treats them: read whole, and given a new content
// only through a temporary file beside them that is flushed to disk and
// renamed over them, so that no file is ever left half written.
import * as fs from "node:fs";
import * as path from "node:path";

// The C library's words for the errors a page's reading or writing meets,
// which the native program prints.
const reasons = {
  EACCES: "Permission denied", EAGAIN: "Resource temporarily unavailable", EBADF: "Bad file descriptor",
  EBUSY: "Device or resource busy", EDQUOT: "Disk quota exceeded", EEXIST: "File exists",
  EFBIG: "File too large", EINVAL: "Invalid argument", EIO: "Input/output error", EISDIR: "Is a directory",
  ELOOP: "Too many levels of symbolic links", EMFILE: "Too many open files",
  ENAMETOOLONG: "File name too long", ENOENT: "No such file or directory", ENOMEM: "Cannot allocate memory",
  ENOSPC: "No space left on device", ENOTDIR: "Not a directory", ENXIO: "No such device or address",
  EPERM: "Operation not permitted", EPIPE: "Broken pipe", EROFS: "Read-only file system",
  ETXTBSY: "Text file busy", EXDEV: "Invalid cross-device link",
};

export function reason(error) {
  return reasons[error.code] ?? error.message;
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

export function writeAll(fd, bytes) {
  for (let offset = 0; offset < bytes.length;) {
    offset += retrying(() => fs.writeSync(fd, bytes, offset, bytes.length - offset));
  }
}

function readAll(fd) {
  const chunks = [];
  let chunk = Buffer.allocUnsafe(65536);
  for (;;) {
    const count = retrying(() => fs.readSync(fd, chunk, 0, chunk.length, null));
    if (count === 0) return Buffer.concat(chunks);
    chunks.push(chunk.subarray(0, count));
    if (count === chunk.length) chunk = Buffer.allocUnsafe(chunk.length * 2);
    else chunk = chunk.subarray(count);
  }
}

/** The bytes of the file, or of standard input for "-". */
export function readPage(name) {
  if (name === "-") return readAll(0);
  return fs.readFileSync(name);
}

/** A file that could not be replaced: the message says which step failed and why. */
export class FileError extends Error {
  constructor(step, error) {
    super(error ? `${step}: ${reason(error)}` : step);
  }
}

function step(name, operation) {
  try {
    return operation();
  } catch (error) {
    throw new FileError(name, error);
  }
}

// Where the new content goes: the file itself, or what a link points to,
// through any number of links.
function resolve(file) {
  const target = step("cannot find the file", () => fs.realpathSync(file));
  const info = step("cannot find the file", () => fs.statSync(target));
  if (!info.isFile()) throw new FileError("not a regular file");
  return { target, info };
}

const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A new file of the folder's that nobody else has, readable by its owner
// alone until it takes the original's permissions, as mkstemp makes one.
function createTemporary(folder) {
  for (;;) {
    let name = ".veilmark-page-";
    for (let i = 0; i < 6; ++i) name += letters[Math.floor(Math.random() * letters.length)];
    const temporary = path.join(folder, name);
    try {
      return { temporary, fd: fs.openSync(temporary, "wx", 0o600) };
    } catch (error) {
      if (error.code !== "EEXIST") throw new FileError(`cannot create a temporary file in ${folder}`, error);
    }
  }
}

// The owner first: changing it clears the set-user-ID and set-group-ID
// bits, which the mode then restores.  Only root can give a file to someone
// else, and a failure there is no reason to leave the page as it is.
function writeTemporary(fd, original, bytes) {
  if (original.uid !== process.geteuid() || original.gid !== process.getegid()) {
    try {
      fs.fchownSync(fd, original.uid, original.gid);
    } catch {
      // kept as it is
    }
  }
  step("cannot set the permissions", () => fs.fchmodSync(fd, original.mode & 0o7777));
  step("write error", () => writeAll(fd, bytes));
  step("cannot flush to disk", () => fs.fsyncSync(fd));
}

// A rename is only on disk once its folder is; an error there changes
// nothing the user could act on.
function syncFolder(folder) {
  try {
    const fd = fs.openSync(folder, "r");
    try {
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
  } catch {
    // not reported
  }
}

/**
 * Gives the file (or a link's target) the bytes, with the original's owner
 * and permissions; on failure the file is as it was, no temporary file is
 * left, and the error's message says which step failed and why.
 */
export function replaceFile(file, bytes) {
  const { target, info } = resolve(file);
  const folder = path.dirname(target);
  const { temporary, fd } = createTemporary(folder);
  try {
    try {
      writeTemporary(fd, info, bytes);
    } catch (error) {
      fs.closeSync(fd);
      throw error;
    }
    step("write error", () => fs.closeSync(fd));
    step("cannot rename the temporary file over it", () => fs.renameSync(temporary, target));
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    throw error;
  }
  syncFolder(folder);
}
