"use client";
import { useState } from "react";

// A client component, hydrated: the address comes as a prop.
export default function Counter({ contact }) {
  const [count, setCount] = useState(0);
  return (
    <p>
      <button onClick={() => setCount(count + 1)}>Clicked {count} times</button> or mail {contact}
    </p>
  );
}
