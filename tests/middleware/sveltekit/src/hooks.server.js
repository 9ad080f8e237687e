// The middleware as SvelteKit's handle hook, its counts at /counts.
import { sveltekit } from "veilmark/middleware";

const hide = sveltekit(JSON.parse(process.env.VEILMARK_OPTIONS));

export async function handle(input) {
  if (input.event.url.pathname !== "/counts") return hide(input);
  return new Response(JSON.stringify(hide.counts), { headers: { "content-type": "text/plain" } });
}
