// What every server's middleware shares: which responses are rewritten,
// the seed of each, and the rewrite of a body collected whole.  A response
// that cannot be read as it stands (compressed, a range, a HEAD, a 304) or
// that is larger than the limit goes out as the application sent it.
import { randomInt } from "node:crypto";
import {
  REFERENCES_ONLY, VeilmarkError, excludedBy, keyedSeed, mediaCharset, mediaKind, rewritePage,
} from "./module.js";

const DEFAULT_MAX_SIZE = 8 * 1024 * 1024;

// The lines of the module's settings for the options, each checked.
function settingsOf(allow, exclude) {
  const list = (value, what) => {
    if (!Array.isArray(value) || value.some((item) => typeof item !== "string" || item.includes("\n"))) {
      throw new TypeError(`veilmark: ${what} takes an array of strings`);
    }
    return value;
  };
  for (const address of list(allow, "allow")) {
    if (!address.includes("@")) throw new TypeError(`veilmark: invalid allowed address '${address}': no '@'`);
  }
  return [...list(exclude, "exclude").map((pattern) => `exclude\t${pattern}\n`),
    ...allow.map((address) => `allow\t${address}\n`)].join("");
}

// A seed for each response: drawn from the system's random source, the
// number given, or one from the site's key and the URL.
function seedsOf(seed) {
  if (seed === undefined) return () => randomInt(2 ** 32);
  if (Number.isInteger(seed) && seed >= 0 && seed <= 0xffffffff) return () => seed;
  if (seed !== null && typeof seed === "object" && typeof seed.key === "string") {
    const { key } = seed;
    return (url) => keyedSeed(key, url);
  }
  throw new TypeError("veilmark: seed takes an integer from 0 to 4294967295 or { key: string }");
}

function maxSizeOf(maxSize) {
  if (Number.isSafeInteger(maxSize) && maxSize >= 0) return maxSize;
  throw new TypeError("veilmark: maxSize takes a number of bytes");
}

/** A header's value as one string: Node gives numbers and lists too. */
export function single(value) {
  if (value === undefined || value === null) return undefined;
  return Array.isArray(value) ? value.join(", ") : String(value);
}

/** The ETag of a body that changed: the same tag, weak, so that the old body's strong tag is never sent with it. */
export function weakened(etag) {
  return etag.startsWith("W/") ? etag : `W/${etag}`;
}

// The path that the exclude patterns see: the URL's path decoded, with no
// leading slash, and a folder's index named as a site's folder holds it:
// "/blog/" is "blog/index.html", as the plug-ins' patterns name it.
function sitePath(url) {
  let path = url.replace(/[?#].*$/s, "").replace(/^\/+/, "");
  try {
    path = decodeURIComponent(path);
  } catch {
    // a stray "%": the path as it was sent
  }
  return path === "" || path.endsWith("/") ? `${path}index.html` : path;
}

/**
 * The rewriter of one middleware, made from its options: readingOf says
 * what a response is read as (null to pass it on), hide rewrites a
 * collected body so read.
 */
export function responseHider({ referencesOnly = false, allow = [], exclude = [], maxSize = DEFAULT_MAX_SIZE,
  seed } = {}) {
  const settings = settingsOf(allow, exclude);
  const seedFor = seedsOf(seed);
  const flags = referencesOnly ? REFERENCES_ONLY : 0;
  const counts = { rewritten: 0, unchanged: 0, tooLarge: 0, passed: 0 };
  maxSize = maxSizeOf(maxSize);

  // What the response is read as, from its request's method and URL (path
  // and query), its status and its headers (header(name) gives a value or
  // undefined): its kind, and the encoding that its Content-Type names for
  // a page that declares none, as a browser reads it; null for one passed
  // on as it is.
  function readingOf({ method, url, status, header }) {
    const type = single(header("content-type")) ?? "";
    const kind = readable(method, status, header) ? mediaKind(type) : null;
    if (kind === null || excludedBy(sitePath(url), settings)) {
      counts.passed += 1;
      return null;
    }
    const length = Number(single(header("content-length")) ?? 0);
    if (length > maxSize) return tooLarge();
    return { kind, encoding: mediaCharset(type) };
  }

  function tooLarge() {
    counts.tooLarge += 1;
    return null;
  }

  // The body rewritten, or null when it is to go out as it came: no
  // address in it, or one that the module refuses (a UTF-16 page), or a
  // charset that names no encoding, which leaves its bytes unknown.
  function hide(bytes, { kind, encoding }, url) {
    let rewritten;
    try {
      rewritten = rewritePage(bytes, seedFor(url), flags, kind, settings, encoding);
    } catch (error) {
      if (!(error instanceof VeilmarkError)) throw error;
      rewritten = { changed: false };
    }
    counts[rewritten.changed ? "rewritten" : "unchanged"] += 1;
    return rewritten.changed ? rewritten.output : null;
  }

  return { counts, maxSize, readingOf, tooLarge, hide };
}

// Whether a response's body is the whole resource as its type says, in
// bytes that can be read: not a HEAD's (no body), a 304's or a 204's (none
// either), a range's part (206), or a compressed body.
function readable(method, status, header) {
  if (method === "HEAD" || status < 200 || status === 204 || status === 206 || status === 304) return false;
  const encoding = single(header("content-encoding"));
  return encoding === undefined || encoding.trim() === "" || encoding.trim().toLowerCase() === "identity";
}

/**
 * Reads the chunks that the iterator gives until they are more than the
 * limit: { bytes } for a body read whole, { chunks } for one that is larger
 * (the chunks read so far, the rest still in the iterator).
 */
export async function collect(iterator, maxSize) {
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await iterator.next();
    if (done) return { bytes: joined(chunks, size) };
    const chunk = typeof value === "string" ? new TextEncoder().encode(value) : value;
    chunks.push(chunk);
    size += chunk.length;
    if (size > maxSize) return { chunks };
  }
}

/** The chunks as one array of bytes. */
export function joined(chunks, size = chunks.reduce((sum, chunk) => sum + chunk.length, 0)) {
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

/** The chunks read, then the rest of the iterator's: the body of a response too large to rewrite. */
export async function* resumed(chunks, iterator) {
  yield* chunks;
  for (let next = await iterator.next(); !next.done; next = await iterator.next()) yield next.value;
}
