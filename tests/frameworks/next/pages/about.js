// A page of the pages router: its props travel in __NEXT_DATA__.
import { useState } from "react";

export async function getStaticProps() {
  return { props: { press: "press@example.org" } };
}

export default function About({ press }) {
  const [count, setCount] = useState(0);
  return (
    <main>
      <h1>About</h1>
      <p>Press enquiries: {press}, or office@example.org.</p>
      <button onClick={() => setCount(count + 1)}>Clicked {count} times</button>
      <footer>
        <a href="mailto:shop@example.org?subject=About%20page">Mail us</a>
      </footer>
    </main>
  );
}
