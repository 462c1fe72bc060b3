// The shelf under the notch with the animated pet.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { invoke } from "../../bridge/client";
import { drawPet, fitToHeight, walkSway } from "../../pet/renderer";
import { settings } from "../../stores/settings";
import { useStore } from "../../stores/store";
import { timer, useTimerSubscription } from "../../stores/timer";
import { mainTexts, useDocumentLanguage, useLanguage } from "../../texts/language";
import { createPetBehaviorStore, createTimerFollower, watchIdle } from "./behavior";

const CANVAS_WIDTH = 240;
const CANVAS_HEIGHT = 96;
const CENTRE_X = 72; // centres the 96-pixel sprite box in the 240-pixel canvas
const FALLBACK_HEIGHT = 64;

// The back end shows the notch window only once a frame exists, and needs telling once.
let readySent = false;
export function resetNotchReadyForTests() {
  readySent = false;
}

export function NotchView() {
  const language = useLanguage();
  useDocumentLanguage(language);
  const species = useStore(settings.store, (s) => s.petSpecies);
  const speed = useStore(settings.store, (s) => s.petSpeed);
  const opacity = useStore(settings.store, (s) => s.petOpacity);
  const loaded = useStore(settings.store, (s) => s.hasLoadedSettings);
  const phase = useStore(timer.store, (s) => s.phase);
  const isRunning = useStore(timer.store, (s) => s.isRunning);
  const isPaused = useStore(timer.store, (s) => s.isPaused);
  const count = useStore(timer.store, (s) => s.completedFocusSessions);
  const timerReady = useTimerSubscription();
  const [idle, setIdle] = useState(false);

  const canvasRef = useRef<HTMLCanvasElement>(null);
  const shelfRef = useRef<HTMLDivElement>(null);
  const [pet] = useState(() => createPetBehaviorStore());
  const [follower] = useState(() => createTimerFollower(pet, null));
  const active = loaded && timerReady;
  const drawing = useRef({ species, speed, opacity });
  drawing.current = { species, speed, opacity };

  useEffect(() => watchIdle(setIdle), []);
  useEffect(() => follower.cancel, [follower]);

  useEffect(() => {
    if (active) follower.update({ phase, isRunning, isPaused, completedFocusSessions: count }, idle);
  }, [active, phase, isRunning, isPaused, count, idle, follower]);

  const drawFrame = () => {
    const ctx = canvasRef.current?.getContext("2d");
    if (!ctx) return false;
    pet.settleHappy();
    const { behavior } = pet.get();
    const { species: kind, speed: petSpeed, opacity: petOpacity } = drawing.current;
    const now = performance.now();
    const fit = fitToHeight(kind, behavior, shelfRef.current?.clientHeight || FALLBACK_HEIGHT);
    drawPet(ctx, kind, behavior, now, petSpeed, petOpacity, {
      canvasOffsetX: CENTRE_X + walkSway(kind, behavior, now, petSpeed),
      canvasOffsetY: fit.offsetY,
      canvasScale: fit.scale,
    });
    return true;
  };

  const clear = () => {
    const canvas = canvasRef.current;
    canvas?.getContext("2d")?.clearRect(0, 0, canvas.width, canvas.height);
  };

  // A new species shows at once, without waiting for the next display frame.
  const lastSpecies = useRef(species);
  useLayoutEffect(() => {
    if (lastSpecies.current === species) return;
    lastSpecies.current = species;
    clear();
    if (loaded) drawFrame();
  }, [species]);

  useEffect(() => {
    if (!active) {
      clear();
      return;
    }
    let frame = requestAnimationFrame(function step() {
      if (drawFrame() && !readySent) {
        readySent = true;
        invoke("notch_window_ready").catch(() => undefined);
      }
      frame = requestAnimationFrame(step);
    });
    return () => {
      cancelAnimationFrame(frame);
      clear();
    };
  }, [active]);

  return (
    <div class="notch-root">
      <div class="notch-shelf" ref={shelfRef}>
        <div class="notch-band">
          <canvas
            ref={canvasRef}
            class="notch-canvas"
            width={CANVAS_WIDTH}
            height={CANVAS_HEIGHT}
            role="img"
            aria-label={mainTexts(language).notchPet}
            onClick={() => pet.triggerHappy()}
          />
        </div>
      </div>
    </div>
  );
}
