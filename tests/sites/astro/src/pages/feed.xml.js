// The site's feed, an endpoint that the static build writes to feed.xml.
export function GET() {
  return new Response(`<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title>Contact</title>
  <id>https://example.org/</id>
  <updated>2026-01-01T00:00:00Z</updated>
  <author><name>Jane Doe</name><email>editor@example.org</email></author>
</feed>
`);
}
