// The package's declarations as CommonJS TypeScript meets them, through
// the package's "require" entries: a plug-in's default is the plug-in.
import veilmark = require("veilmark");
import eleventy = require("veilmark/eleventy");
import vite = require("veilmark/vite");
import middleware = require("veilmark/middleware");

const page: string = veilmark.hidePage("<p>jo@example.org</p>", { seed: 1 });
const findings: veilmark.Finding[] = veilmark.checkPage(page);
eleventy.default({}, { failOnExposed: true });
const plugin: { name: string } = vite.default({ referencesOnly: true });
// @ts-expect-error: no such option
vite.default({ seeds: 1 });
// @ts-expect-error: bytes in give bytes out
const wrong: string = veilmark.hidePage(new Uint8Array());
const counts: middleware.MiddlewareCounts = middleware.connect({ maxSize: 4096 }).counts;
console.log(findings, plugin, wrong, counts);
