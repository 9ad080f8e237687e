// The module in a browser, as a bundler's "browser" condition picks it:
// fetched beside the code, which a page can only wait for.
const response = await fetch(new URL("../veilmark.wasm", import.meta.url));
if (!response.ok) throw new Error(`veilmark: cannot load veilmark.wasm: ${response.status}`);

export const compiled = await WebAssembly.compile(await response.arrayBuffer());
