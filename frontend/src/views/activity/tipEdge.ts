// Tooltips in a grid of the activity tabs: the outer columns align theirs to their edge, so
// that a tip never runs out of the card.

/** The extra class for the cell at `index` of a grid `columns` wide. */
export function edgeOf(index: number, columns: number): string {
  if (index % columns === 0) return " xp-tip-left";
  if (index % columns === columns - 1) return " xp-tip-right";
  return "";
}
