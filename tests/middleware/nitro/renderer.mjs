// The test's responses (responses.mjs) as Nitro's renderer makes pages: a
// whole body, which the render:response hook sees before it is sent.
// Imported by its address at run time, since Nitro's bundle of the
// renderer lives in a folder of its own.
import { defineRenderHandler } from "nitropack/runtime";
import { getRequestHeader } from "h3";

export default defineRenderHandler(async (event) => {
  const { responses } = await import(process.env.VEILMARK_RESPONSES);
  const response = responses(event.path.replace(/\?.*/s, ""), getRequestHeader(event, "range"));
  const body = response.chunks ? response.chunks.join("") : response.body ?? response.send;
  return { body, statusCode: response.status, headers: response.headers };
});
