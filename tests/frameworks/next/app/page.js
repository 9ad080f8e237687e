// The app router's page, rendered on the server alone: its text and props
// travel to the browser in the page's flight payload.
import Counter from "./counter";

const organization = { "@context": "https://schema.org", "@type": "Organization", name: "Jane's shop",
  email: "jane@example.org" };

export default function Home() {
  return (
    <main>
      <script type="application/ld+json" dangerouslySetInnerHTML={{ __html: JSON.stringify(organization) }} />
      <h1>Jane&apos;s shop</h1>
      <p>Write to jane@example.org for a quote.</p>
      <Counter contact="sales@example.com" />
    </main>
  );
}
