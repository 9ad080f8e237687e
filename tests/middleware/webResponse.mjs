// The test's responses (responses.mjs) as web Responses, for the frameworks
// whose handlers return them.
import { responses } from "./responses.mjs";

export function webResponse(request) {
  const response = responses(new URL(request.url).pathname, request.headers.get("range") ?? undefined);
  const body = response.chunks
    ? new ReadableStream({
      start(controller) {
        for (const chunk of response.chunks) controller.enqueue(new TextEncoder().encode(chunk));
        controller.close();
      },
    })
    : response.body ?? response.send;
  return new Response(body, { status: response.status, headers: response.headers });
}
