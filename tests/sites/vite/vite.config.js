// A Vite app with an HTML entry and veilmark's plug-in, left out when
// VEILMARK_OFF is set; with VEILMARK_FAIL set, an address that stays
// exposed fails the build.  Every asset is emitted as a file of its own,
// where Vite would put a small one into the chunk as a data: URL.
import veilmark from "veilmark/vite";

export default {
  build: { assetsInlineLimit: 0 },
  plugins: process.env.VEILMARK_OFF ? [] : [veilmark({ failOnExposed: !!process.env.VEILMARK_FAIL })],
};
