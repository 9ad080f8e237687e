// A Vite app with an HTML entry and veilmark's plug-in, left out when
// VEILMARK_OFF is set.
import veilmark from "veilmark/vite";

export default {
  plugins: process.env.VEILMARK_OFF ? [] : [veilmark({ failOnExposed: true })],
};
