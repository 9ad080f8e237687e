import { eventHandler, setResponseHeader } from "h3";

export default eventHandler((event) => {
  setResponseHeader(event, "content-type", "text/plain");
  return JSON.stringify(globalThis.veilmarkCounts);
});
