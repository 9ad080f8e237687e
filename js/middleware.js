// veilmark for servers: middleware that hides every address in the pages,
// feeds and JSON documents that an application sends, as veilmark-page
// rewrites files, for Express and Connect, Koa, Fastify, Hono, SvelteKit's
// handle hook, Astro's middleware and Nitro's (Nuxt's) render:response hook.
// The body is collected up to maxSize and rewritten whole; a larger one, a
// compressed one, a range, a HEAD's and a 304 go out as they came.  Where
// the body changes, its Content-Length follows it, its ETag turns weak and
// its Accept-Ranges goes, since ranges of the original fit it no longer.
import { Readable } from "node:stream";
import { collect, responseHider, resumed, single, weakened } from "./lib/responses.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

// The headers of a Node.js response (Express, Connect) made to fit a body
// that changed to the size.
function fitNodeHeaders(res, size) {
  if (res.hasHeader("content-length")) res.setHeader("content-length", size);
  const etag = single(res.getHeader("etag"));
  if (etag !== undefined) res.setHeader("etag", weakened(etag));
  res.removeHeader("accept-ranges");
}

// writeHead's headers, as an object or a flat list of names and values,
// set on the response, where the rest of its headers are.
function setHeaders(res, headers) {
  if (Array.isArray(headers)) {
    for (let i = 0; i + 1 < headers.length; i += 2) res.setHeader(headers[i], headers[i + 1]);
  } else if (headers) {
    for (const [name, value] of Object.entries(headers)) res.setHeader(name, value);
  }
}

const bytesOf = (chunk, encoding) =>
  typeof chunk === "string" ? Buffer.from(chunk, typeof encoding === "string" ? encoding : "utf8") : chunk;

// Holds back a Node.js response's head and body until it ends, or until it
// is more than the limit or not one to rewrite, then sends them.
function holdResponse(hider, req, res) {
  const original = { writeHead: res.writeHead, write: res.write, end: res.end };
  const url = req.originalUrl ?? req.url ?? "/";
  let reading, chunks = [], size = 0;
  const restore = () => Object.assign(res, original);
  const release = () => {
    restore();
    for (const chunk of chunks) res.write(chunk);
    chunks = [];
  };
  // Before the first byte: the response's status and headers as they stand.
  const decided = () => {
    if (reading === undefined) {
      const header = (name) => res.getHeader(name);
      reading = hider.readingOf({ method: req.method, url, status: res.statusCode, header });
      if (reading === null) restore();
    }
    return reading !== null;
  };
  const add = (chunk, encoding) => {
    if (chunk === undefined || chunk === null) return;
    const bytes = bytesOf(chunk, encoding);
    chunks.push(bytes);
    size += bytes.length;
    if (size > hider.maxSize) {
      hider.tooLarge();
      reading = null;
      release();
    }
  };
  res.writeHead = function writeHead(status, reason, headers) {
    if (typeof reason !== "string") [reason, headers] = [undefined, reason];
    res.statusCode = status;
    if (reason !== undefined) res.statusMessage = reason;
    setHeaders(res, headers);
    return decided() ? res : original.writeHead.call(res, res.statusCode);
  };
  res.write = function write(chunk, encoding, callback) {
    if (!decided()) return res.write(chunk, encoding, callback);
    add(chunk, encoding);
    const done = typeof encoding === "function" ? encoding : callback;
    if (typeof done === "function") process.nextTick(done);
    return true;
  };
  res.end = function end(chunk, encoding, callback) {
    if (typeof chunk === "function") [chunk, encoding, callback] = [undefined, undefined, chunk];
    if (typeof encoding === "function") [encoding, callback] = [undefined, encoding];
    if (!decided()) return res.end(chunk, encoding, callback);
    add(chunk, encoding);
    if (reading === null) return res.end(callback);
    const body = Buffer.concat(chunks);
    chunks = [];
    restore();
    return sendHeld(hider, res, body, reading, url, callback);
  };
}

// The body held back, rewritten where it has addresses, sent with the head
// made to fit it.
function sendHeld(hider, res, body, reading, url, callback) {
  const hidden = hider.hide(body, reading, url);
  if (hidden === null) return res.end(body, callback);
  fitNodeHeaders(res, hidden.length);
  return res.end(Buffer.from(hidden.buffer, hidden.byteOffset, hidden.length), callback);
}

/**
 * Express or Connect middleware, (req, res, next): each response's head and
 * body held back until it ends, then sent rewritten.
 */
export function express(options) {
  const hider = responseHider(options);
  const middleware = (req, res, next) => {
    holdResponse(hider, req, res);
    next();
  };
  middleware.counts = hider.counts;
  return middleware;
}

export const connect = express;

// A Koa or Fastify body as bytes: read whole ({ bytes }), or, for a stream
// larger than the limit, { stream } that gives the whole body still.
async function bodyBytes(body, maxSize) {
  if (typeof body === "string") return { bytes: encoder.encode(body) };
  if (body instanceof Uint8Array) return { bytes: body };
  if (body === null || typeof body[Symbol.asyncIterator] !== "function") return {};
  const iterator = body[Symbol.asyncIterator]();
  const read = await collect(iterator, maxSize);
  return read.bytes ? read : { stream: Readable.from(resumed(read.chunks, iterator), { objectMode: false }) };
}

/** Koa middleware, async (ctx, next): the body that the rest of the application set, rewritten. */
export function koa(options) {
  const hider = responseHider(options);
  const middleware = async (ctx, next) => {
    await next();
    if (ctx.respond === false) return;
    const { method, status, response } = ctx;
    const url = ctx.originalUrl ?? ctx.url;
    const reading = hider.readingOf({ method, url, status, header: (name) => response.get(name) || undefined });
    if (reading === null || ctx.body === null || ctx.body === undefined) return;
    // An object is sent as Koa sends it, as JSON.
    const body = typeof ctx.body === "object" && !(ctx.body instanceof Uint8Array) &&
      typeof ctx.body[Symbol.asyncIterator] !== "function" ? JSON.stringify(ctx.body) : ctx.body;
    const { bytes, stream } = await bodyBytes(body, hider.maxSize);
    if (stream) hider.tooLarge();
    if (!bytes) {
      if (stream) ctx.body = stream;
      return;
    }
    const hidden = hider.hide(bytes, reading, url);
    if (hidden === null) {
      // A stream read is gone: its bytes go in its place.
      if (typeof body[Symbol.asyncIterator] === "function") ctx.body = Buffer.from(bytes);
      return;
    }
    const etag = response.get("ETag");
    ctx.body = Buffer.from(hidden.buffer, hidden.byteOffset, hidden.length);
    ctx.length = hidden.length;
    if (etag) ctx.set("ETag", weakened(etag));
    ctx.remove("Accept-Ranges");
  };
  middleware.counts = hider.counts;
  return middleware;
}

/**
 * A Fastify plug-in: an onSend hook on the whole server (not on the
 * plug-in's own context alone) that rewrites each reply's payload.
 */
export function fastify(options) {
  const hider = responseHider(options);
  async function plugin(instance) {
    instance.addHook("onSend", async (request, reply, payload) => {
      const header = (name) => reply.getHeader(name);
      const reading = hider.readingOf({ method: request.method, url: request.url, status: reply.statusCode, header });
      if (reading === null) return payload;
      const { bytes, stream } = await bodyBytes(payload, hider.maxSize);
      if (stream) hider.tooLarge();
      if (!bytes) return stream ?? payload;
      const hidden = hider.hide(bytes, reading, request.url);
      if (hidden === null) return typeof payload === "string" || payload instanceof Uint8Array ? payload : Buffer.from(bytes);
      if (reply.hasHeader("content-length")) reply.header("content-length", hidden.length);
      const etag = single(reply.getHeader("etag"));
      if (etag !== undefined) reply.header("etag", weakened(etag));
      reply.removeHeader("accept-ranges");
      return Buffer.from(hidden.buffer, hidden.byteOffset, hidden.length);
    });
  }
  plugin[Symbol.for("skip-override")] = true;
  plugin[Symbol.for("fastify.display-name")] = "veilmark";
  plugin.counts = hider.counts;
  return plugin;
}

// A web Response, rewritten into a new one (or the same, passed on), for
// the request it answers.
async function hideResponse(hider, request, response) {
  const { pathname, search } = new URL(request.url);
  const url = pathname + search;
  const header = (name) => response.headers.get(name) ?? undefined;
  const reading = hider.readingOf({ method: request.method, url, status: response.status, header });
  if (reading === null || response.body === null) return response;
  const reader = response.body[Symbol.asyncIterator]();
  const read = await collect(reader, hider.maxSize);
  const init = { status: response.status, statusText: response.statusText, headers: new Headers(response.headers) };
  if (read.chunks) {
    hider.tooLarge();
    return new Response(ReadableStream.from ? ReadableStream.from(resumed(read.chunks, reader)) :
      streamOf(resumed(read.chunks, reader)), init);
  }
  const hidden = hider.hide(read.bytes, reading, url);
  if (hidden !== null) {
    if (init.headers.has("content-length")) init.headers.set("content-length", String(hidden.length));
    if (init.headers.has("etag")) init.headers.set("etag", weakened(init.headers.get("etag")));
    init.headers.delete("accept-ranges");
  }
  return new Response(hidden ?? read.bytes, init);
}

// A web stream of the iterator's chunks, where ReadableStream.from is
// missing (Node.js before 20.6).
function streamOf(iterator) {
  return new ReadableStream({
    async pull(controller) {
      const { done, value } = await iterator.next();
      if (done) controller.close();
      else controller.enqueue(value);
    },
  });
}

/** Hono middleware, async (c, next): c.res rewritten once the handler has made it. */
export function hono(options) {
  const hider = responseHider(options);
  const middleware = async (c, next) => {
    await next();
    const hidden = await hideResponse(hider, c.req.raw, c.res);
    if (hidden === c.res) return;
    // Unset first: Hono merges a new response's headers with the one it
    // replaces, which would bring the old Content-Length and ETag back.
    c.res = undefined;
    c.res = hidden;
  };
  middleware.counts = hider.counts;
  return middleware;
}

/** SvelteKit's handle hook: export const handle = sveltekit(options) in src/hooks.server.js. */
export function sveltekit(options) {
  const hider = responseHider(options);
  const handle = async ({ event, resolve }) => hideResponse(hider, event.request, await resolve(event));
  handle.counts = hider.counts;
  return handle;
}

/** Astro's middleware: export const onRequest = astro(options) in src/middleware.js. */
export function astro(options) {
  const hider = responseHider(options);
  const onRequest = async (context, next) => hideResponse(hider, context.request, await next());
  onRequest.counts = hider.counts;
  return onRequest;
}

// A header of Nitro's rendered response (an object of any case), or of the
// event's response where the renderer left it.
function renderedHeader(response, event, name) {
  const key = Object.keys(response.headers ?? {}).find((key) => key.toLowerCase() === name);
  if (key !== undefined) return single(response.headers[key]);
  return single(event?.node?.res?.getHeader?.(name));
}

// The rendered response's headers, and the event's, made to fit a body
// that changed to the size.
function fitRendered(response, event, size) {
  const headers = response.headers ?? {};
  for (const key of Object.keys(headers)) {
    const name = key.toLowerCase();
    if (name === "content-length") headers[key] = String(size);
    else if (name === "etag") headers[key] = weakened(single(headers[key]));
    else if (name === "accept-ranges") delete headers[key];
  }
  if (event?.node?.res) fitNodeHeaders(event.node.res, size);
}

/** A Nitro plug-in (Nuxt's server/plugins/): the rendered page rewritten in the render:response hook. */
export function nitro(options) {
  const hider = responseHider(options);
  const plugin = (nitroApp) => {
    nitroApp.hooks.hook("render:response", (response, { event }) => {
      const request = event?.node?.req;
      const url = event?.path ?? request?.url ?? "/";
      const method = event?.method ?? request?.method;
      const header = (name) => renderedHeader(response, event, name);
      const reading = hider.readingOf({ method, url, status: response.statusCode ?? 200, header });
      const { body } = response;
      if (reading === null || !(typeof body === "string" || body instanceof Uint8Array)) return;
      const bytes = typeof body === "string" ? encoder.encode(body) : body;
      if (bytes.length > hider.maxSize) return void hider.tooLarge();
      const hidden = hider.hide(bytes, reading, url);
      if (hidden === null) return;
      response.body = typeof body === "string" ? decoder.decode(hidden) : hidden;
      fitRendered(response, event, hidden.length);
    });
  };
  plugin.counts = hider.counts;
  return plugin;
}
