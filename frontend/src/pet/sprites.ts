// Palettes and animation tables of the page pet (a 24 x 24 grid of 4-pixel cells).
import type { PetSpecies } from "../stores/settings";

export type PetBehavior = "idle" | "walk" | "sleep" | "eat" | "happy";
export type Eye = "open" | "working" | "closed" | "happy";
export type Mouth = "quiet" | "chew" | "tinySmile";

export interface Palette {
  fur: string;
  furShadow: string;
  accent: string;
  outline: string;
  blush: string;
  eyeColor: string;
  mouthColor: string;
  chest: string;
  stripe: string;
}

export const PALETTES: Record<PetSpecies, Palette> = {
  fox: { fur: "#ee8732", furShadow: "#a94d20", accent: "#fff1d6", outline: "#2d1b12", blush: "#f0a26d", eyeColor: "#2d1b12", mouthColor: "#2d1b12", chest: "#fff6de", stripe: "#7f3518" },
  kitten: { fur: "#d8d3c8", furShadow: "#8f8a82", accent: "#fff0c7", outline: "#26211f", blush: "#ff9bc7", eyeColor: "#26211f", mouthColor: "#ef8a8a", chest: "#efe9dc", stripe: "#7d7972" },
  rabbit: { fur: "#fff8ec", furShadow: "#e5c8a6", accent: "#ffd1de", outline: "#2d2119", blush: "#ff8fb5", eyeColor: "#2d2119", mouthColor: "#c25a7a", chest: "#ffffff", stripe: "#d6a980" },
  tomato: { fur: "#f04d37", furShadow: "#a82720", accent: "#4caf50", outline: "#2d1c17", blush: "#ffb0a0", eyeColor: "#2d1c17", mouthColor: "#7a1e1a", chest: "#ff725f", stripe: "#2f7d32" },
  pupply: { fur: "#ffffff", furShadow: "#dbeeff", accent: "#7fb5ff", outline: "#1f1b18", blush: "#ff9bc7", eyeColor: "#1266d9", mouthColor: "#1266d9", chest: "#f4fbff", stripe: "#5f8fe6" },
  pig: { fur: "#f7a7bd", furShadow: "#d86f94", accent: "#ffd0dc", outline: "#3a1f2a", blush: "#ff7fab", eyeColor: "#3a1f2a", mouthColor: "#9f365d", chest: "#ffc3d3", stripe: "#c84f7a" },
};

export const SHADOW_COLOR = "#000000";
export const SLEEP_MARK_COLOR = "#8fc7ff";
export const FOOD_COLOR = "#a7d37f";
export const FOOD_HIGHLIGHT_COLOR = "#f4f8b7";

export interface Frame {
  bodyOffsetY: number;
  footOffset: number;
  tailOffset: number;
  eye: Eye;
  mouth: Mouth;
  propOffsetY: number;
}

export interface Animation {
  frameDurationMs: number;
  frames: Frame[];
}

const f = (bodyOffsetY: number, footOffset: number, tailOffset: number, eye: Eye, mouth: Mouth, propOffsetY: number): Frame => ({
  bodyOffsetY,
  footOffset,
  tailOffset,
  eye,
  mouth,
  propOffsetY,
});

export const ANIMATIONS: Record<PetBehavior, Animation> = {
  idle: { frameDurationMs: 460, frames: [f(0, 0, 0, "open", "quiet", 0), f(-1, 0, 1, "open", "quiet", 0)] },
  walk: {
    frameDurationMs: 170,
    frames: [
      f(0, -1, -1, "working", "quiet", 0),
      f(-1, 1, 1, "working", "quiet", 0),
      f(0, 1, -1, "working", "quiet", 0),
      f(-1, -1, 1, "working", "quiet", 0),
    ],
  },
  sleep: { frameDurationMs: 720, frames: [f(2, 0, 0, "closed", "quiet", 0), f(3, 0, 1, "closed", "quiet", -1)] },
  eat: { frameDurationMs: 190, frames: [f(0, 0, 0, "open", "chew", 0), f(1, 0, 1, "closed", "chew", 1)] },
  happy: { frameDurationMs: 150, frames: [f(-2, -1, -2, "happy", "tinySmile", 0), f(0, 1, 2, "happy", "tinySmile", 0)] },
};

/** Height the happy jump reaches per species (cells; negative is up). */
export const HAPPY_LIFT: Record<PetSpecies, number> = { fox: -2, kitten: -1, rabbit: -4, tomato: -2, pupply: -3, pig: -2 };
/** How a walking species' raised frames move it. */
export const WALK_LIFT: Record<PetSpecies, number> = { fox: 0, kitten: 0, rabbit: 1, tomato: -1, pupply: -1, pig: -1 };
/** Sideways drift of the walk, in canvas pixels. */
export const SWAY_AMPLITUDE: Record<PetSpecies, number> = { fox: 4, kitten: 2, rabbit: 4, tomato: 6, pupply: 6, pig: 4 };
