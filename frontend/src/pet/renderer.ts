// The page pet renderer: hard-edged rectangles on a 2D canvas, no smoothing. It keeps no
// state; time arrives as an argument.
import { isPetSpecies, type PetSpecies } from "../stores/settings";
import {
  ANIMATIONS,
  FOOD_COLOR,
  FOOD_HIGHLIGHT_COLOR,
  type Frame,
  HAPPY_LIFT,
  PALETTES,
  type PetBehavior,
  SHADOW_COLOR,
  SLEEP_MARK_COLOR,
  SWAY_AMPLITUDE,
  WALK_LIFT,
} from "./sprites";

export const CELL = 4;
export const SPRITE_SIZE = 96;

export interface DrawOptions {
  canvasOffsetX?: number;
  canvasOffsetY?: number;
  canvasScale?: number;
  suppressBodyMotion?: boolean;
}

/** The subset of CanvasRenderingContext2D the renderer uses. */
export type PetContext = Pick<
  CanvasRenderingContext2D,
  | "save"
  | "restore"
  | "setTransform"
  | "clearRect"
  | "translate"
  | "scale"
  | "fillRect"
  | "fillStyle"
  | "globalAlpha"
  | "globalCompositeOperation"
  | "imageSmoothingEnabled"
> & { canvas: { width: number; height: number } };

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const BEHAVIORS: readonly PetBehavior[] = ["idle", "walk", "sleep", "eat", "happy"];

export function asSpecies(value: string): PetSpecies {
  return isPetSpecies(value) ? value : "tomato";
}

export function asBehavior(value: string): PetBehavior {
  return (BEHAVIORS as readonly string[]).includes(value) ? (value as PetBehavior) : "idle";
}

/** 1.65 at speed 0, 1.15 at 50, 0.65 at 100: multiplies every frame duration. */
export function speedFactor(speed: number): number {
  return 1.65 - clamp(Number.isFinite(speed) ? speed : 50, 0, 100) / 100;
}

export function frameIndex(behavior: PetBehavior, timeMs: number, speed: number): number {
  return Math.floor(timeMs / (ANIMATIONS[behavior].frameDurationMs * speedFactor(speed)));
}

const mod = (a: number, n: number) => ((a % n) + n) % n;

/** Vertical body offset in cells for a frame's raw bodyOffsetY. */
export function bodyOffset(species: PetSpecies, behavior: PetBehavior, rawOffsetY: number): number {
  if (behavior === "happy") return rawOffsetY < 0 ? HAPPY_LIFT[species] : 0;
  if (behavior === "walk") return rawOffsetY < 0 ? WALK_LIFT[species] : 0;
  return rawOffsetY;
}

/** Horizontal drift of a walking pet in canvas pixels: out to the left and back, then right. */
export function walkSway(speciesName: string, behaviorName: string, timeMs: number, speed: number): number {
  if (asBehavior(behaviorName) !== "walk") return 0;
  const cycle = 170 * speedFactor(speed) * 4;
  const o = mod(timeMs, 2 * cycle);
  const direction = o < cycle ? -1 : 1;
  const f = mod(o, cycle) / cycle;
  const p = f < 0.5 ? 2 * f : 2 * (1 - f);
  return Math.round(direction * SWAY_AMPLITUDE[asSpecies(speciesName)] * p) + 0;
}

// Tail extent (top, bottom) relative to its base row, for fitting.
const TAIL_EXTENT: Record<PetSpecies, [number, number]> = {
  fox: [-4, 4],
  kitten: [-2, 2],
  pupply: [-2, 3],
  tomato: [-9, -5],
  rabbit: [-1, 4],
  pig: [-1, 4],
};
const HEAD_TOP: Record<PetSpecies, number> = { rabbit: -4, fox: -2, tomato: -2, pupply: 1, kitten: 0, pig: 0 };

const feetRow = (species: PetSpecies, behavior: PetBehavior, v: number) =>
  species === "rabbit" || species === "pig" ? 19 + v : behavior === "sleep" ? 18 : 17;

/** Offset and scale that keep every frame of the animation inside a canvas of height H. */
export function fitToHeight(speciesName: string, behaviorName: string, availableHeight = 64): { offsetY: number; scale: number } {
  const species = asSpecies(speciesName);
  const behavior = asBehavior(behaviorName);
  const frames = ANIMATIONS[behavior].frames;
  const offsets = frames.map((fr) => bodyOffset(species, behavior, fr.bodyOffsetY));
  const tails = frames.map((fr) => fr.tailOffset);
  const rmin = Math.min(...offsets);
  const rmax = Math.max(...offsets);
  const tmin = Math.min(...tails);
  const tmax = Math.max(...tails);
  const sleeping = behavior === "sleep";
  const m = sleeping ? 15 : 12;
  const c = sleeping ? 9 : 10;
  const [a, z] = TAIL_EXTENT[species];

  const tops = [7 + rmin + HEAD_TOP[species], m + tmin + a];
  const bottoms = [7 + rmax + 2 + c, feetRow(species, behavior, rmax) + 1, 19 + Math.max(rmax, 0) + 2, m + tmax + z];
  if (sleeping) {
    tops.push(0);
    bottoms.push(6);
  }
  if (behavior === "eat") {
    tops.push(14);
    bottoms.push(17);
  }
  const top = Math.min(...tops) * CELL;
  const bottom = Math.max(...bottoms) * CELL;

  const h = Number.isFinite(availableHeight) ? availableHeight : 64;
  const scale = Math.min(species === "rabbit" ? 0.88 : 1, Math.max(0.1, h) / Math.max(1, bottom - top), 1);
  const u = SPRITE_SIZE * (1 - scale);
  const a1 = -top * scale;
  const a2 = h - bottom * scale;
  const offsetY = clamp(-20 + u, Math.min(a1, a2), Math.max(a1, a2)) - u;
  return { offsetY, scale };
}

/** Clears the canvas and paints one frame of the pet. */
export function drawPet(
  ctx: PetContext,
  speciesName: string,
  behaviorName: string,
  timeMs: number,
  speed: number,
  opacity: number,
  options: DrawOptions = {},
): void {
  const species = asSpecies(speciesName);
  const behavior = asBehavior(behaviorName);
  const animation = ANIMATIONS[behavior];
  const i = frameIndex(behavior, timeMs, speed);
  const frame = animation.frames[mod(i, animation.frames.length)];
  const v = options.suppressBodyMotion ? 0 : bodyOffset(species, behavior, frame.bodyOffsetY);
  const alpha = clamp(Number.isFinite(opacity) ? opacity : 100, 0, 100) / 100;
  const s = options.canvasScale ?? 1;

  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  ctx.imageSmoothingEnabled = false;
  ctx.globalCompositeOperation = "source-over";
  ctx.globalAlpha = alpha;
  ctx.translate((options.canvasOffsetX ?? 0) + (SPRITE_SIZE * (1 - s)) / 2, (options.canvasOffsetY ?? 0) + SPRITE_SIZE * (1 - s));
  ctx.scale(s, s);

  const paint = new Painter(ctx);
  // Ground shadow, a little transparent on top of the pet's own opacity.
  ctx.globalAlpha = 0.22 * alpha;
  paint.rect(SHADOW_COLOR, 5, 19 + Math.max(v, 0), 14, 2);
  ctx.globalAlpha = alpha;

  paintTail(paint, species, behavior === "sleep" ? 15 : 12 + frame.tailOffset);
  paintBody(paint, species, 7 + v, behavior === "sleep" ? 9 : 10);
  const row = feetRow(species, behavior, v);
  const ink = PALETTES[species].outline;
  paint.rect(ink, 8 + frame.footOffset, row, 3, 1);
  paint.rect(ink, 14 - frame.footOffset, row, 3, 1);
  paintFace(paint, species, frame, 7 + v, i);
  paintProps(paint, behavior, frame, timeMs);
  ctx.restore();
}

class Painter {
  constructor(private readonly ctx: PetContext) {}
  rect(color: string, x: number, y: number, w: number, h: number) {
    this.ctx.fillStyle = color;
    this.ctx.fillRect(x * CELL, y * CELL, w * CELL, h * CELL);
  }
}

function paintTail(p: Painter, species: PetSpecies, t: number) {
  const c = PALETTES[species];
  switch (species) {
    case "fox":
      p.rect(c.outline, 15, t - 4, 6, 8);
      p.rect(c.fur, 15, t - 3, 4, 6);
      p.rect(c.accent, 18, t - 4, 3, 4);
      p.rect(c.stripe, 16, t + 2, 2, 1);
      break;
    case "kitten":
      p.rect(c.outline, 17, t + 1, 5, 1);
      p.rect(c.outline, 21, t - 1, 1, 3);
      p.rect(c.furShadow, 20, t - 2, 1, 1);
      p.rect(c.fur, 18, t + 1, 2, 1);
      break;
    case "rabbit":
      p.rect(c.outline, 17, t + 1, 3, 3);
      p.rect(c.chest, 18, t + 2, 1, 1);
      break;
    case "tomato": // the stem
      p.rect(c.outline, 12, t - 9, 2, 4);
      p.rect(c.stripe, 12, t - 8, 1, 2);
      break;
    case "pupply":
      p.rect(c.outline, 17, t - 1, 4, 4);
      p.rect(c.fur, 18, t, 2, 2);
      p.rect(c.outline, 20, t - 2, 2, 2);
      p.rect(c.accent, 20, t - 1, 1, 1);
      break;
    case "pig":
      p.rect(c.outline, 17, t, 3, 3);
      p.rect(c.fur, 18, t + 1, 1, 1);
      p.rect(c.outline, 20, t - 1, 2, 2);
      p.rect(c.accent, 20, t, 1, 1);
      break;
  }
}

function paintBody(p: Painter, species: PetSpecies, h: number, c: number) {
  const k = PALETTES[species];
  if (species === "tomato") {
    p.rect(k.outline, 6, h + 2, 12, c);
    p.rect(k.fur, 7, h + 3, 10, c - 2);
    p.rect(k.chest, 9, h + 4, 6, 1);
    p.rect(k.furShadow, 8, h + 9, 8, 1);
    // leaf crown
    p.rect(k.outline, 11, h - 2, 3, 2);
    p.rect(k.outline, 8, h, 3, 1);
    p.rect(k.outline, 14, h, 3, 1);
    p.rect(k.accent, 11, h - 1, 2, 1);
    p.rect(k.accent, 9, h, 2, 1);
    p.rect(k.accent, 14, h, 2, 1);
    return;
  }
  const x0 = species === "fox" ? 7 : 6;
  const w = species === "kitten" ? 11 : 12;
  p.rect(k.outline, x0, h + 2, w, c);
  p.rect(k.fur, x0 + 1, h + 3, w - 2, c - 2);
  switch (species) {
    case "fox":
      p.rect(k.outline, 7, h - 2, 3, 4);
      p.rect(k.outline, 14, h - 2, 3, 4);
      p.rect(k.accent, 8, h - 1, 1, 2);
      p.rect(k.accent, 15, h - 1, 1, 2);
      p.rect(k.stripe, 8, h + 2, 1, 1);
      p.rect(k.stripe, 15, h + 2, 1, 1);
      break;
    case "kitten":
      p.rect(k.outline, 7, h, 3, 3);
      p.rect(k.outline, 14, h, 3, 3);
      p.rect(k.chest, 8, h + 1, 1, 1);
      p.rect(k.chest, 15, h + 1, 1, 1);
      p.rect(k.stripe, 10, h + 2, 4, 1);
      break;
    case "rabbit":
      p.rect(k.outline, 8, h - 4, 3, 6);
      p.rect(k.outline, 14, h - 4, 3, 6);
      p.rect(k.accent, 9, h - 3, 1, 4);
      p.rect(k.accent, 15, h - 3, 1, 4);
      p.rect(k.furShadow, 10, h + 1, 1, 1);
      p.rect(k.furShadow, 16, h + 1, 1, 1);
      break;
    case "pupply":
      p.rect(k.outline, 4, h + 1, 4, 8);
      p.rect(k.outline, 15, h + 1, 4, 8);
      p.rect(k.fur, 5, h + 2, 2, 6);
      p.rect(k.fur, 16, h + 2, 2, 6);
      p.rect(k.accent, 5, h + 7, 2, 1);
      p.rect(k.accent, 16, h + 7, 2, 1);
      break;
    case "pig":
      p.rect(k.outline, 6, h, 4, 4);
      p.rect(k.outline, 14, h, 4, 4);
      p.rect(k.accent, 7, h + 1, 2, 2);
      p.rect(k.accent, 15, h + 1, 2, 2);
      p.rect(k.furShadow, 8, h + 3, 1, 1);
      p.rect(k.furShadow, 14, h + 3, 1, 1);
      break;
  }
  p.rect(k.furShadow, 8, h + 10, 8, 1);
  switch (species) {
    case "fox":
      p.rect(k.chest, 10, h + 5, 4, 5);
      p.rect(k.chest, 9, h + 6, 1, 2);
      p.rect(k.chest, 14, h + 6, 1, 2);
      break;
    case "kitten":
      p.rect(k.stripe, 9, h + 4, 6, 1);
      p.rect(k.chest, 10, h + 7, 4, 1);
      break;
    case "rabbit":
      p.rect(k.chest, 10, h + 6, 4, 4);
      p.rect(k.chest, 9, h + 7, 1, 1);
      p.rect(k.chest, 14, h + 7, 1, 1);
      break;
    case "pupply":
      p.rect(k.chest, 10, h + 6, 4, 4);
      p.rect(k.accent, 11, h + 9, 2, 1);
      break;
    case "pig":
      break;
  }
}

function blushPlaces(species: PetSpecies): { left: number; right: number; row: number } {
  if (species === "pupply") return { left: 9, right: 14, row: 7 };
  if (species === "rabbit") return { left: 7, right: 16, row: 7 };
  return { left: 8, right: 15, row: 8 };
}

function paintFace(p: Painter, species: PetSpecies, frame: Frame, h: number, i: number) {
  const k = PALETTES[species];
  const ink = species === "pupply" ? k.eyeColor : k.outline;
  const openEyes = () => {
    p.rect(ink, 9, h + 6, 1, 2);
    p.rect(ink, 14, h + 6, 1, 2);
  };
  const closedEyes = () => {
    p.rect(ink, 8, h + 6, 2, 1);
    p.rect(ink, 14, h + 6, 2, 1);
  };
  const blush = blushPlaces(species);
  const plainBlush = () => {
    p.rect(k.blush, blush.left, h + blush.row, 1, 1);
    p.rect(k.blush, blush.right, h + blush.row, 1, 1);
  };

  switch (frame.eye) {
    case "open":
      openEyes();
      break;
    case "closed":
      closedEyes();
      break;
    case "happy":
      closedEyes();
      plainBlush();
      p.rect(k.blush, blush.left + 1, h + blush.row, 1, 1);
      p.rect(k.blush, blush.right - 1, h + blush.row, 1, 1);
      break;
    case "working":
      if (mod(i, 7) === 6) {
        p.rect(ink, 8, h + 7, 2, 1);
        p.rect(ink, 14, h + 7, 2, 1);
      } else if (species === "fox") {
        p.rect(ink, 8, h + 6, 2, 1);
        p.rect(ink, 9, h + 7, 1, 1);
        p.rect(ink, 14, h + 6, 2, 1);
        p.rect(ink, 14, h + 7, 1, 1);
      } else if (species === "pig") {
        const d = [-1, 0, 1, 0][mod(i, 4)];
        p.rect(k.eyeColor, 9 + d, h + 6, 1, 2);
        p.rect(k.eyeColor, 14 + d, h + 6, 1, 2);
      } else {
        openEyes();
      }
      break;
  }

  if (frame.mouth === "chew") plainBlush();
  if (species === "pig") {
    // a snout instead of any mouth
    p.rect(k.outline, 10, h + 9, 4, 3);
    p.rect(k.accent, 11, h + 9, 2, 2);
    p.rect(k.mouthColor, 11, h + 10, 1, 1);
    p.rect(k.mouthColor, 12, h + 10, 1, 1);
  } else {
    const mouthInk = species === "kitten" || species === "pupply" ? k.mouthColor : k.outline;
    switch (frame.mouth) {
      case "quiet":
        p.rect(mouthInk, 11, h + 8, 2, 1);
        break;
      case "tinySmile":
        p.rect(mouthInk, 11, h + 8, 1, 1);
        p.rect(mouthInk, 12, h + 9, 1, 1);
        break;
      case "chew":
        p.rect(mouthInk, 10, h + 8, 1, 1);
        p.rect(mouthInk, 13, h + 8, 1, 1);
        break;
    }
  }
  if (species === "kitten") {
    p.rect(k.outline, 6, h + 8, 2, 1);
    p.rect(k.outline, 16, h + 8, 2, 1);
    p.rect(k.outline, 7, h + 10, 2, 1);
    p.rect(k.outline, 15, h + 10, 2, 1);
  }
}

function paintProps(p: Painter, behavior: PetBehavior, frame: Frame, timeMs: number) {
  if (behavior === "sleep") {
    // The marks climb every 500 ms whatever the speed.
    const j = Math.floor(mod(timeMs / 500, 3));
    p.rect(SLEEP_MARK_COLOR, 18 + j, 5 - j + frame.propOffsetY, 1, 1);
    p.rect(SLEEP_MARK_COLOR, 20 + j, 3 - j + frame.propOffsetY, 2, 1);
  } else if (behavior === "eat") {
    p.rect(FOOD_COLOR, 4, 15 + frame.propOffsetY, 3, 2);
    p.rect(FOOD_HIGHLIGHT_COLOR, 5, 14 + frame.propOffsetY, 1, 1);
  }
}

export type { PetBehavior };

/** A still picture: first frame of the behaviour, as the popover, settings and activity show it. */
export function drawPortrait(ctx: PetContext, species: string, behavior: string = "idle"): void {
  drawPet(ctx, species, behavior, 0, 50, 100, { suppressBodyMotion: true, canvasOffsetY: 2 });
}
