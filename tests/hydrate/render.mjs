// Writes the application of app.js rendered by react-dom/server to
// standard output, as a server would send it inside its root element.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { runInThisContext } from "node:vm";

const require = createRequire(import.meta.url);
/** @type {typeof import("react")} */
const React = require("react");
/** @type {typeof import("react-dom/server")} */
const server = require("react-dom/server");

runInThisContext(readFileSync(new URL("app.js", import.meta.url), "utf8"));
/** @type {(react: typeof React) => import("react").ReactElement} */
const app = /** @type {any} */ (globalThis).app;
process.stdout.write(server.renderToString(app(React)));
