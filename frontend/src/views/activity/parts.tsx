// Small pieces shared by the three tabs.
import type { ComponentChildren } from "preact";

/** Where a tooltip sits: the outer columns of a grid align it to their edge. */
export function edgeOf(index: number, columns: number): string {
  if (index % columns === 0) return " xp-tip-left";
  if (index % columns === columns - 1) return " xp-tip-right";
  return "";
}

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

/** A pixel meter; `fill` runs from 0 to 1. */
export function Meter({ fill, class: className }: { fill: number; class?: string }) {
  const percent = Math.round(Math.max(0, Math.min(1, fill)) * 1000) / 10;
  return (
    <div class={className ? `xp-meter ${className}` : "xp-meter"} aria-hidden="true">
      <div class="xp-meter-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}
