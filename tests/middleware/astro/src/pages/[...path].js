import { webResponse } from "../../../webResponse.mjs";

export const GET = ({ request }) => webResponse(request);
