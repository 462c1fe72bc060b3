// A 2D context stand-in that records what the pet renderer paints, in sprite cells.
export interface Rect {
  color: string;
  x: number;
  y: number;
  w: number;
  h: number;
  alpha: number;
}

export class RecordingContext {
  canvas = { width: 96, height: 96 };
  fillStyle: string | CanvasGradient | CanvasPattern = "#000";
  globalAlpha = 1;
  globalCompositeOperation: GlobalCompositeOperation = "source-over";
  imageSmoothingEnabled = true;
  rects: Rect[] = [];
  clears = 0;
  translation = { x: 0, y: 0 };
  scaling = 1;
  save() {}
  restore() {}
  setTransform() {}
  clearRect() {
    this.clears += 1;
    this.rects = [];
  }
  translate(x: number, y: number) {
    this.translation = { x, y };
  }
  scale(s: number) {
    this.scaling = s;
  }
  fillRect(x: number, y: number, w: number, h: number) {
    this.rects.push({ color: String(this.fillStyle), x: x / 4, y: y / 4, w: w / 4, h: h / 4, alpha: this.globalAlpha });
  }
  /** Rectangles as "color x,y wxh" for compact comparisons. */
  cells(color?: string): string[] {
    return this.rects.filter((r) => !color || r.color === color).map((r) => `${r.x},${r.y} ${r.w}x${r.h}`);
  }
}

export const asContext = (ctx: RecordingContext) => ctx as unknown as CanvasRenderingContext2D;
