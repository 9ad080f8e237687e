// The Eleventy, Vite and Astro plug-ins of the package run as their
// builders call them, in a project folder (the current one) whose
// veilmark.json they read; the options as JSON.  Prints, as JSON, what each
// made of the files given, by their paths in the output folder, or the
// message of the error each threw.
//     node plugins.mjs PACKAGE OPTIONS FILES
import * as fs from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [packageFolder, optionsText, filesText] = process.argv.slice(2);
const options = JSON.parse(optionsText);
const files = JSON.parse(filesText);
const load = async (name) => (await import(pathToFileURL(join(packageFolder, name)))).default;
const result = {};

async function attempt(name, run) {
  try {
    result[name] = await run();
  } catch (error) {
    result[name] = { error: error.message };
  }
}

await attempt("eleventy", async () => {
  let transform;
  // The transform alone: the build's end, where the plug-in rewrites what
  // was copied through, is left to the real builds of the sites test.
  const config = { directories: { output: "./_site/" }, addTransform: (_, t) => { transform = t; }, on() {} };
  (await load("eleventy.js"))(config, options);
  const out = {};
  for (const [name, content] of Object.entries(files)) {
    out[name] = transform.call({ page: { outputPath: `./_site/${name}` } }, content);
  }
  return out;
});

await attempt("vite", async () => {
  const plugin = (await load("vite.js"))(options);
  // A build that writes no files: the bundle is all there is.
  plugin.configResolved({ root: process.cwd(), build: { write: false } });
  const bundle = {};
  for (const [name, content] of Object.entries(files)) bundle[name] = { type: "asset", source: content };
  plugin.generateBundle.call({ warn() {}, error(message) { throw new Error(message); } }, {}, bundle);
  return Object.fromEntries(Object.entries(bundle).map(([name, asset]) => [name, asset.source]));
});

await attempt("astro", async () => {
  const integration = (await load("astro.js"))(options);
  const dist = join(process.cwd(), "dist");
  for (const [name, content] of Object.entries(files)) {
    fs.mkdirSync(join(dist, name, ".."), { recursive: true });
    fs.writeFileSync(join(dist, name), content);
  }
  integration.hooks["astro:config:done"]({ config: { root: pathToFileURL(process.cwd() + "/") } });
  integration.hooks["astro:build:done"]({ dir: pathToFileURL(dist + "/"), logger: { warn() {} } });
  return Object.fromEntries(Object.keys(files).map((name) => [name, fs.readFileSync(join(dist, name), "utf8")]));
});

console.log(JSON.stringify(result));
