import { useState } from "preact/hooks";

export default function Contact({ address }) {
  const [shown, setShown] = useState(false);
  return (
    <div class="contact">
      <p>Mail island@example.org or {address}.</p>
      <button onClick={() => setShown(!shown)}>{shown ? "Hide" : "Show"}</button>
    </div>
  );
}
