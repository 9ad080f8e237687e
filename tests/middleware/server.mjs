// One framework's own server on a loopback port with veilmark's middleware
// in front of the application's handlers, all frameworks serving the same
// responses (responses.mjs).  Prints the port once it listens.
//
//   node server.mjs FRAMEWORK OPTIONS_JSON
import { createRequire } from "node:module";
import { Readable } from "node:stream";
import { fileURLToPath } from "node:url";
import { responses } from "./responses.mjs";

const require = createRequire(import.meta.url);
const [framework, optionsJson] = process.argv.slice(2);
const options = JSON.parse(optionsJson);

// A response's head and body as each framework is given them.
const headersOf = (response) => Object.entries(response.headers);
const chunksOf = (response) => Readable.from(response.chunks.map((chunk) => Buffer.from(chunk)));

function listening(port) {
  process.stdout.write(`${port}\n`);
}

const servers = {
  // Express through the package's CommonJS twin, as require() takes it.
  async express() {
    const { express: veilmark } = require("veilmark/middleware");
    const express = require("express");
    const app = express();
    const middleware = veilmark(options);
    app.use(middleware);
    app.get("/counts", (req, res) => res.type("text/plain").send(JSON.stringify(middleware.counts)));
    app.use((req, res) => {
      const response = responses(req.path, req.headers.range);
      if (!response.chunks && !response.send) {
        // Node.js's writeHead, as Connect's applications call it: the
        // headers as an object, or for the feed as a flat list.
        const { headers } = response;
        res.writeHead(response.status, req.path.endsWith("/feed.xml") ? Object.entries(headers).flat() : headers);
        return res.end(Buffer.from(response.body));
      }
      res.status(response.status);
      for (const [name, value] of headersOf(response)) res.setHeader(name, value);
      if (response.chunks) return chunksOf(response).pipe(res);
      // Express's own send, which sets Content-Length and an ETag itself.
      res.send(response.send);
    });
    const server = app.listen(0, "127.0.0.1", () => listening(server.address().port));
  },

  async koa() {
    const { koa: veilmark } = await import("veilmark/middleware");
    const { default: Koa } = await import("koa");
    const app = new Koa();
    const middleware = veilmark(options);
    app.use(middleware);
    app.use(async (ctx) => {
      if (ctx.path === "/counts") {
        ctx.type = "text/plain";
        ctx.body = JSON.stringify(middleware.counts);
        return;
      }
      const response = responses(ctx.path, ctx.get("range") || undefined);
      ctx.status = response.status;
      // An object is Koa's JSON body, which Koa serialises itself.
      ctx.body = response.chunks ? chunksOf(response) : response.object ?? Buffer.from(response.body ?? response.send);
      for (const [name, value] of headersOf(response)) ctx.set(name, value);
    });
    const server = app.listen(0, "127.0.0.1", () => listening(server.address().port));
  },

  async fastify() {
    const { fastify: veilmark } = await import("veilmark/middleware");
    const { default: Fastify } = await import("fastify");
    const app = Fastify();
    const plugin = veilmark(options);
    // Registered in a context of its own: the hook still covers the routes
    // registered beside it, as a server-wide plug-in must.
    await app.register(plugin);
    app.get("/counts", async (request, reply) => reply.type("text/plain").send(JSON.stringify(plugin.counts)));
    app.get("/*", async (request, reply) => {
      const response = responses(request.url.replace(/\?.*/s, ""), request.headers.range);
      reply.code(response.status).headers(response.headers);
      if (response.chunks) return reply.send(chunksOf(response));
      return reply.send(Buffer.from(response.body ?? response.send));
    });
    listening((await app.listen({ port: 0, host: "127.0.0.1" })).replace(/.*:/, ""));
  },

  async hono() {
    const { hono: veilmark } = await import("veilmark/middleware");
    const { Hono } = await import("hono");
    const { serve } = await import("@hono/node-server");
    const app = new Hono();
    const middleware = veilmark(options);
    app.use(middleware);
    app.get("/counts", (c) => c.text(JSON.stringify(middleware.counts)));
    app.get("*", (c) => {
      const response = responses(c.req.path, c.req.header("range"));
      const body = response.chunks ? Readable.toWeb(chunksOf(response)) : Buffer.from(response.body ?? response.send);
      return c.body(body, response.status, response.headers);
    });
    serve({ fetch: app.fetch, port: 0, hostname: "127.0.0.1" }, (info) => listening(info.port));
  },

  // SvelteKit's development server, which runs the handle hook of
  // sveltekit/src/hooks.server.js before the application's routes.
  async sveltekit() {
    process.chdir(fileURLToPath(new URL("sveltekit/", import.meta.url)));
    const { createServer } = await import("vite");
    const { sveltekit } = await import("@sveltejs/kit/vite");
    const server = await createServer({ configFile: false, root: process.cwd(), plugins: [sveltekit()], logLevel: "error",
      server: { host: "127.0.0.1", port: 0, strictPort: false } });
    await server.listen();
    listening(server.httpServer.address().port);
  },

  // Astro's development server, with astro/src/middleware.js before the
  // application's endpoint.
  async astro() {
    process.env.ASTRO_TELEMETRY_DISABLED = "1";
    const { dev } = await import("astro");
    const server = await dev({ root: fileURLToPath(new URL("astro/", import.meta.url)), logLevel: "error",
      server: { host: "127.0.0.1", port: 0 } });
    listening(server.address.port);
  },

  // Nitro's development server (Nuxt's), with nitro/plugins/veilmark.mjs
  // hooked on the renderer's render:response.
  async nitro() {
    const { build, createDevServer, createNitro, prepare } = await import("nitropack");
    const rootDir = fileURLToPath(new URL("nitro/", import.meta.url));
    process.env.VEILMARK_RESPONSES = new URL("responses.mjs", import.meta.url).href;
    const nitro = await createNitro({ rootDir, dev: true, preset: "nitro-dev", logLevel: 0, compatibilityDate: "2025-01-01",
      renderer: "./renderer.mjs", plugins: ["./plugins/veilmark.mjs"] });
    const server = createDevServer(nitro);
    const built = new Promise((done) => nitro.hooks.hookOnce("dev:reload", done));
    const listener = await server.listen(0, { hostname: "127.0.0.1", showURL: false });
    await prepare(nitro);
    await build(nitro);
    await built;
    listening(new URL(listener.url).port);
  },
};

process.env.VEILMARK_OPTIONS = optionsJson;
await servers[framework]();
