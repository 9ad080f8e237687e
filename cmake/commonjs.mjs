// Writes the CommonJS twin of one of the npm package's ES modules (or of
// its declarations), so that require() takes the package on every Node.js
// it supports, where only 20.19 and 22.12 on can require an ES module.
// The ES module stays the one that is edited; this knows only the forms
// that the package's modules use, and refuses any other import or export
// rather than write a twin that differs from it.
//
//   node commonjs.mjs SOURCE DESTINATION
//
// import * as fs from "node:fs";          const fs = require("node:fs");
// import { a, b as c } from "./x.js";     const { a, b: c } = require("./x.cjs");
// export { d } from "./y.js";             const { d } = require("./y.cjs");
// export function e() {}                  function e() {}
// export async function* g() {}           async function* g() {}
// export default function f() {}          function f() {}
//                                         ... module.exports = f; f.default = f;
// otherwise, at the end:                  module.exports = { d, e };
// import.meta.url                         require("node:url").pathToFileURL(__filename)
import * as fs from "node:fs";

const [source, destination] = process.argv.slice(2);
const text = fs.readFileSync(source, "utf8");
const named = [];
let defaultName = null;

// A relative module's twin is its .cjs; builtins and the package's own
// "#" imports resolve under require() by themselves.
const twin = (specifier) => specifier.replace(/^(\.\.?\/.*)\.js$/, "$1.cjs");
const bindings = (list) => list.split(",").map((item) => item.trim()).filter(Boolean)
  .map((item) => item.split(/\s+as\s+/));
const refuse = (what) => {
  throw new Error(`${source}: ${what} has no CommonJS form here: write it as the other modules do`);
};

function convertModule(code) {
  const converted = code
    .replace(/^import \* as (\w+) from "([^"]+)";$/gm, (_, name, from) => `const ${name} = require("${twin(from)}");`)
    .replace(/^import \{([^}]*)\} from "([^"]+)";$/gm, (_, list, from) =>
      `const { ${bindings(list).map(([name, as]) => (as ? `${name}: ${as}` : name)).join(", ")} } = require("${twin(from)}");`)
    .replace(/^export \{([^}]*)\} from "([^"]+)";$/gm, (_, list, from) => {
      const pairs = bindings(list);
      named.push(...pairs.map(([name, as]) => as ?? name));
      return `const { ${pairs.map(([name, as]) => (as ? `${name}: ${as}` : name)).join(", ")} } = require("${twin(from)}");`;
    })
    .replace(/^export \{([^}]*)\};$/gm, (_, list) => {
      for (const [name, as] of bindings(list)) named.push(as ? refuse(`export { ${name} as ${as} }`) : name);
      return "";
    })
    .replace(/^export default function (\w+)/gm, (_, name) => {
      defaultName = name;
      return `function ${name}`;
    })
    .replace(/^export ((?:async )?function\*?|class|const|let) (\w+)/gm, (_, keyword, name) => {
      named.push(name);
      return `${keyword} ${name}`;
    })
    .replaceAll("import.meta.url", 'require("node:url").pathToFileURL(__filename)');
  const left = /^(?:import|export)\b.*$|\bimport\s*\(|\bimport\.meta\b|^await\b/m.exec(converted);
  if (left) refuse(`"${left[0]}"`);
  if (defaultName !== null && named.length) refuse("a default export beside named ones");
  // A default export is the module itself, and its "default" too, for
  // code that a bundler turned from import into require.
  const tail = defaultName !== null ? `module.exports = ${defaultName};\n${defaultName}.default = ${defaultName};\n`
    : `module.exports = { ${named.join(", ")} };\n`;
  return `"use strict";\n${converted}${tail}`;
}

// Declarations hold the same names; only the files they name change.
const convertDeclarations = (code) => code.replace(/^(import type .* from ")([^"]+)(";)$/gm,
  (_, before, from, after) => `${before}${twin(from)}${after}`);

const header = `// Made by cmake/commonjs.mjs from ${source.split("/").slice(-2).join("/")}: edit that one.\n`;
const body = source.endsWith(".d.ts") ? convertDeclarations(text) : convertModule(text);
fs.writeFileSync(destination, header + body);
fs.chmodSync(destination, 0o644);
