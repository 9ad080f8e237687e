// The application that every framework's server runs behind the
// middleware: the response for a path, as { status, headers, and body
// (a string or bytes), send (a string that Express sends itself), object
// (a JSON body that Koa serialises) or chunks (a streamed body) }.
// /original/PATH is PATH's response, which the test's exclude pattern
// keeps as the application made it; /files/NAME is a file of the folder
// VEILMARK_SERVE names.
import * as fs from "node:fs";
import * as path from "node:path";
import { gzipSync } from "node:zlib";

const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>Contact</title>
<script type="application/ld+json">{"@type":"Organization","email":"office@example.org"}</script></head>
<body><p>Write to <a href="mailto:jane@example.org">jane@example.org</a>, or to press@example.org.</p>
<p>Sales: sales@example.com</p>
</body></html>
`;
const DATA = { contact: "sales@example.com", desks: ["help@example.net", "press@example.org"] };
const FEED = `<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>News</title><link>https://example.org/</link>
<description>Write to jane@example.org</description>
<item><title>Contact</title><author>office@example.org (Office)</author></item>
</channel></rss>
`;
const MANIFEST = JSON.stringify({ name: "Shop", description: "Orders: shop@example.org" });
// Above the test's limit of 4096 bytes, streamed and sent whole.
const LARGE = PAGE.repeat(20);

// Pages that declare no encoding, whose Content-Type's charset says how a
// browser reads them.  The first is UTF-8's bytes served as latin-1, which
// a browser shows as "renÃ©" (read as UTF-8, a rewrite would show
// "rené"); the second is Cyrillic, whose letters windows-1252 would read
// as Latin ones.
const LATIN1 = Buffer.from(`<!doctype html><title>Contact</title>
<p>Write to rené@example.org or jane@example.org</p>
`);
const CYRILLIC = Buffer.from(`<!doctype html><title>\xca\xee\xed\xf2\xe0\xea\xf2</title>
<p>\xcf\xe8\xf8\xe8\xf2\xe5 \xe8\xe2\xe0\xed.petrov@example.ru, \xe8\xe2\xe0\xed@example.ru, jane@example.org</p>
`, "latin1");

const html = "text/html; charset=utf-8";
const sized = (type, body, extra = {}) => ({
  status: 200,
  headers: { "content-type": type, "content-length": String(Buffer.byteLength(body)), ...extra },
  body,
});

const RESPONSES = {
  "/page.html": () => ({ status: 200, headers: { "content-type": html, etag: '"page-1"', "accept-ranges": "bytes" },
    send: PAGE }),
  "/data.json": () => ({ ...sized("application/json; charset=utf-8", JSON.stringify(DATA)), object: DATA }),
  "/feed.xml": () => sized("application/rss+xml", FEED),
  "/manifest.webmanifest": () => sized("application/manifest+json", MANIFEST),
  // Stored blocks: the page's bytes stand in the gzip stream as they are.
  "/gzip.html": () => sized(html, gzipSync(PAGE, { level: 0 }), { "content-encoding": "gzip" }),
  "/text.txt": () => sized("text/plain", "Write to jane@example.org\n"),
  "/app.js": () => sized("text/javascript", 'export const contact = "jane@example.org";\n'),
  // A page that veilmark refuses to read, in UTF-16 with its byte order mark.
  "/utf16.html": () => sized(html, Buffer.from(`\ufeff${PAGE}`, "utf16le")),
  "/large.html": () => sized(html, LARGE),
  "/latin1.html": () => sized("text/html; charset=iso-8859-1", LATIN1),
  "/cyrillic.html": () => sized('text/html; Charset="windows-1251"', CYRILLIC),
  // A charset that names no encoding: its bytes cannot be known.
  "/unknown-charset.html": () => sized("text/html; charset=x-unknown", Buffer.from(PAGE)),
  "/stream.html": () => ({ status: 200, headers: { "content-type": html },
    chunks: [PAGE.slice(0, 100), PAGE.slice(100, 200), PAGE.slice(200)] }),
  "/large-stream.html": () => ({ status: 200, headers: { "content-type": html },
    chunks: Array.from({ length: 20 }, () => PAGE) }),
};

// A range of the page, as a server that takes Range requests answers one.
function ranged(range) {
  const [, first, last] = /^bytes=(\d+)-(\d+)$/.exec(range) ?? [];
  const whole = Buffer.from(PAGE);
  if (first === undefined) return { status: 416, headers: { "content-type": "text/plain" }, body: "bad range\n" };
  const part = whole.subarray(Number(first), Number(last) + 1);
  return { status: 206, body: part, headers: { "content-type": html, "content-length": String(part.length),
    "content-range": `bytes ${first}-${Number(first) + part.length - 1}/${whole.length}` } };
}

const TYPES = { ".html": html, ".js": "text/javascript" };

function served(name) {
  const file = path.join(process.env.VEILMARK_SERVE ?? "", path.basename(name));
  if (!process.env.VEILMARK_SERVE || !fs.existsSync(file)) return null;
  return sized(TYPES[path.extname(file)] ?? "application/octet-stream", fs.readFileSync(file));
}

export function responses(requestPath, range) {
  const own = requestPath.replace(/^\/original(?=\/)/, "");
  if (own.startsWith("/files/")) return served(own.slice("/files/".length)) ?? missing();
  if (range !== undefined && own === "/page.html") return ranged(range);
  const response = RESPONSES[own];
  return response ? response() : missing();
}

function missing() {
  return { status: 404, headers: { "content-type": "text/plain" }, body: "not found\n" };
}
