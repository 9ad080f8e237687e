// The middleware as a Nitro plug-in, its counts for routes/counts.mjs.
import { nitro } from "veilmark/middleware";

const plugin = nitro(JSON.parse(process.env.VEILMARK_OPTIONS));
globalThis.veilmarkCounts = plugin.counts;
export default plugin;
