// The expedition log has colours of its own, richer than the shared themes: a route, a
// reward and a success colour per theme. Applied as custom properties on the view root.

export interface ActivityPalette {
  background: string;
  surface: string;
  surface2: string;
  border: string;
  text: string;
  muted: string;
  accent: string;
  onAccent: string;
  route: string;
  reward: string;
  success: string;
  shadow: string;
}

const palette = (...c: string[]): ActivityPalette => ({
  background: c[0],
  surface: c[1],
  surface2: c[2],
  border: c[3],
  text: c[4],
  muted: c[5],
  accent: c[6],
  onAccent: c[7],
  route: c[8],
  reward: c[9],
  success: c[10],
  shadow: c[11],
});

export const ACTIVITY_PALETTES: Readonly<Record<string, ActivityPalette>> = {
  tomato: palette("#2a1b14", "#382a20", "#443428", "#6c5542", "#f6dfd1", "#c6a18b", "#f25639", "#210c07", "#e0a261", "#ffc65b", "#79bd72", "#120b08"),
  warm: palette("#2e1c12", "#3e2723", "#5d4037", "#78584d", "#ead9d3", "#c7aaa0", "#ff7800", "#2c1100", "#dca75a", "#ffc464", "#7eb46e", "#160b07"),
  native: palette("#1e1e1e", "#2d2d2d", "#383838", "#555", "#f5f5f5", "#b8b8b8", "#34c759", "#081c0c", "#d1a655", "#ffd15a", "#78c88a", "#0b0b0b"),
  neon: palette("#0d0221", "#1a0a2e", "#2d1b4e", "#5b3676", "#e8e1ee", "#b995d0", "#05d9e8", "#07141b", "#8577d1", "#f9d94c", "#65ef8c", "#05010d"),
  pink: palette("#fff0f5", "#ffe0ec", "#ffd0e0", "#5e4651", "#30282d", "#705f68", "#c6357c", "#fff", "#b57843", "#8a5200", "#276c3d", "#b995a5"),
};

/** Unknown themes get the tomato colours (not "native", as the other views do). */
export function activityPalette(theme: string): ActivityPalette {
  return Object.prototype.hasOwnProperty.call(ACTIVITY_PALETTES, theme) ? ACTIVITY_PALETTES[theme] : ACTIVITY_PALETTES.tomato;
}

/** The palette as the custom properties the stylesheet reads. */
export function paletteStyle(p: ActivityPalette): Record<string, string> {
  return {
    "--bg": p.background,
    "--surface": p.surface,
    "--surface-2": p.surface2,
    "--border": p.border,
    "--text": p.text,
    "--muted": p.muted,
    "--accent": p.accent,
    "--on-accent": p.onAccent,
    "--route": p.route,
    "--reward": p.reward,
    "--success": p.success,
    "--shadow": p.shadow,
  };
}
