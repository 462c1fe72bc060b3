// Text and background pairs below WCAG AA whose colours, and whose pairing, the design fixes:
// the theme tables' colours, the colours mixed from them by fixed rules, and the places where
// the design names which of them a text uses. They stay as they are; every other pair must
// reach AA. Keys are axe-core's colour texts, lower-case, "fg on bg"; the ratio is axe's.
export const pairKey = (fg: string, bg: string) => `${fg.toLowerCase()} on ${bg.toLowerCase()}`;

interface FixedPair {
  fg: string;
  bg: string;
  ratio: number;
  where: string;
}

export const FIXED_PAIRS: readonly FixedPair[] = [
  // "On accent" is the theme's colour for content on its accent: the selected settings tab and
  // habitat (accent backgrounds by design), and the accent-filled buttons (start, save,
  // download, try again, the pressed preset).
  { fg: "#ffffff", bg: "#34c759", ratio: 2.21, where: "native: on accent on accent" },
  { fg: "#ffffff", bg: "#ff6f00", ratio: 2.79, where: "warm: on accent on accent" },
  { fg: "#ffffff", bg: "#ff69b4", ratio: 2.64, where: "pink: on accent on accent" },
  // Titles in the accent colour: the popover's camp title, the update offer's release date.
  { fg: "#ff69b4", bg: "#fff0f5", ratio: 2.39, where: "pink: accent on background" },
  // The reward colour (#f6c445 76 % with the accent): the popover's checkpoint tag, the
  // settings' unsaved-changes mark on the save bar.
  { fg: "#f8ae60", bg: "#fff0f5", ratio: 1.69, where: "pink: reward on background" },
  { fg: "#f8ae60", bg: "#ffe0ec", ratio: 1.52, where: "pink: reward on surface" },
  // The danger colour (#ef6f6c 76 % with the accent): the settings' error text on the save bar.
  { fg: "#c28467", bg: "#2d2d2d", ratio: 4.45, where: "native: danger on surface" },
  { fg: "#f36e7d", bg: "#ffe0ec", ratio: 2.33, where: "pink: danger on surface" },
  // The expedition log's own palette: this week's label W8 in the accent colour.
  { fg: "#f25639", bg: "#382a20", ratio: 4.05, where: "activity tomato: accent on surface" },
  { fg: "#c6357c", bg: "#ffe0ec", ratio: 4.07, where: "activity pink: accent on surface" },
  // A locked badge's icon: muted, greyed at 70 % opacity, on its circle.
  { fg: "#9b7d6b", bg: "#2e2018", ratio: 4.14, where: "activity tomato: locked badge icon" },
  { fg: "#9e837b", bg: "#331f17", ratio: 4.43, where: "activity warm: locked badge icon" },
  { fg: "#896b9f", bg: "#110425", ratio: 4.37, where: "activity neon: locked badge icon" },
  { fg: "#9b8690", bg: "#ffebf2", ratio: 2.96, where: "activity pink: locked badge icon" },
];

export const FIXED_CONTRAST_PAIRS: ReadonlySet<string> = new Set(FIXED_PAIRS.map((p) => pairKey(p.fg, p.bg)));
