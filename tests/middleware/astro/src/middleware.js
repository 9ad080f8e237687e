// The middleware as Astro's onRequest, its counts at /counts.
import { astro } from "veilmark/middleware";

const hide = astro(JSON.parse(process.env.VEILMARK_OPTIONS));

export async function onRequest(context, next) {
  if (new URL(context.request.url).pathname !== "/counts") return hide(context, next);
  return new Response(JSON.stringify(hide.counts), { headers: { "content-type": "text/plain" } });
}
