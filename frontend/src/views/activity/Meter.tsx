// The pixel meter of the activity tabs, filled from the left.

/** `fill` runs from 0 to 1. */
export function Meter({ fill, class: className }: { fill: number; class?: string }) {
  const percent = Math.round(Math.max(0, Math.min(1, fill)) * 1000) / 10;
  return (
    <div class={className ? `xp-meter ${className}` : "xp-meter"} aria-hidden="true">
      <div class="xp-meter-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}
