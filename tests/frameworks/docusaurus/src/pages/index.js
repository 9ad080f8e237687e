import React, { useState } from "react";
import useDocusaurusContext from "@docusaurus/useDocusaurusContext";

export default function Home() {
  const { siteConfig } = useDocusaurusContext();
  const [count, setCount] = useState(0);
  return (
    <main>
      <h1>Jane's shop</h1>
      <p>Write to jane@example.org for a quote, or to {siteConfig.customFields.sales}.</p>
      <button onClick={() => setCount(count + 1)}>Clicked {count} times</button>
      <footer>
        Questions? <a href="mailto:shop@example.org?subject=Order%20question">shop@example.org</a>
      </footer>
    </main>
  );
}
