// The framed card every activity tab is built from, and its heading with an optional note.
import type { ComponentChildren } from "preact";

export function Card({ class: className, children }: { class?: string; children?: ComponentChildren }) {
  return <section class={className ? `xp-card ${className}` : "xp-card"}>{children}</section>;
}

export function CardHeading({ title, note }: { title: string; note?: string }) {
  return (
    <header class="xp-card-heading">
      <h2>{title}</h2>
      {note !== undefined && <span>{note}</span>}
    </header>
  );
}
