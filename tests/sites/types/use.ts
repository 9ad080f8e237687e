// The package's declarations as a TypeScript user meets them: each call
// below must type-check under --strict, and each @ts-expect-error line must
// be an error.
import { checkPage, hidePage, kindOf, VeilmarkError, type FileKind, type Finding } from "veilmark";
import eleventy from "veilmark/eleventy";
import astro from "veilmark/astro";
import vite from "veilmark/vite";
import { astro as astroMiddleware, express, fastify, hono, koa, nitro, sveltekit } from "veilmark/middleware";

const text: string = hidePage("<p>jo@example.org</p>", { seed: 1, referencesOnly: true });
const bytes: Uint8Array = hidePage(new Uint8Array([60, 112, 62]), { seed: 2 });
const findings: Finding[] = checkPage(text, { name: "contact.html" });
const first: { line: number; column: number; address: string; place: string } | undefined = findings[0];
const kind: FileKind | null = kindOf("feed.xml");
const feed: string = hidePage("<rss/>", { kind: kind ?? undefined });
const reason: string | undefined = checkPage("{", { name: "a.json", kind: "json" })[0]?.reason;
eleventy({}, { failOnExposed: true, seed: 3 });
const integration: { name: string } = astro({ site: "example" });
const plugin: { name: string } = vite({ referencesOnly: true });
try {
  hidePage(bytes);
} catch (error) {
  if (error instanceof VeilmarkError) console.log(error.code === "VEILMARK_UTF16", first, integration, plugin);
}

// The middleware, each as its framework calls it, with the frameworks'
// objects in the shapes that it takes.
const expressMiddleware = express({ seed: { key: "site" }, maxSize: 1 << 20, exclude: ["admin/**"] });
const counted: number = expressMiddleware.counts.tooLarge + koa().counts.rewritten + fastify().counts.passed;
const handle = sveltekit({ referencesOnly: true });
const resolved: Promise<Response> = handle({ event: { request: new Request("http://localhost/") },
  resolve: () => new Response("<p>jo@example.org</p>") });
const onRequest: Promise<Response> = astroMiddleware({ allow: ["jo@example.org"] })({ request: new Request("http://localhost/") },
  async () => new Response(""));
hono({ seed: 7 })({ req: { raw: new Request("http://localhost/") }, res: new Response("") }, async () => {});
nitro()({ hooks: { hook: () => undefined } });
console.log(counted, resolved, onRequest);
// @ts-expect-error: a seed is a number or a site's key
express({ seed: "site" });
// @ts-expect-error: no such option
koa({ failOnExposed: true });

// @ts-expect-error: a number is no page
hidePage(42);
// @ts-expect-error: bytes in give bytes out
const wrong: string = hidePage(new Uint8Array());
// @ts-expect-error: no such option
vite({ seeds: 1 });
// @ts-expect-error: no such kind
hidePage("", { kind: "pdf" });
console.log(wrong, feed, reason);
