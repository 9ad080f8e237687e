// The Vite app's config as its README shows it, in a project that npm init
// made: Vite bundles it into CommonJS, where the import is a require().
import veilmark from "veilmark/vite";

export default {
  build: { assetsInlineLimit: 0 },
  plugins: [veilmark()],
};
