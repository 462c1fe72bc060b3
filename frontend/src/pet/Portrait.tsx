import { useEffect, useRef } from "preact/hooks";
import { drawPortrait } from "./renderer";

interface PortraitProps {
  species: string;
  behavior?: string;
  class?: string;
  label?: string;
}

/** A still pet on a 96 x 96 canvas, redrawn only when species or behaviour change. */
export function PetPortrait({ species, behavior = "idle", class: className, label }: PortraitProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (ctx) drawPortrait(ctx, species, behavior);
  }, [species, behavior]);
  return (
    <canvas
      ref={canvas}
      class={className ? `pet-canvas ${className}` : "pet-canvas"}
      width={96}
      height={96}
      role={label ? "img" : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
    />
  );
}
