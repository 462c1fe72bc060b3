// The timer popover: the running phase as a short journey with the pet walking the route.
import { useEffect, useState } from "preact/hooks";
import { invoke } from "../../bridge/client";
import { formatCountdown, formatDuration } from "../../format/time";
import { PetPortrait } from "../../pet/Portrait";
import { useActivity } from "../../stores/activity";
import { settings } from "../../stores/settings";
import { useStore } from "../../stores/store";
import { timer, type TimerSnapshot, useTimerSubscription } from "../../stores/timer";
import { mainTexts, useDocumentLanguage, useLanguage } from "../../texts/language";
import {
  campState,
  campTexts,
  COMPLETE_MS,
  type CompletionMarker,
  detectCompletion,
  filledSegments,
  PET_ANIMATION,
  petLeft,
  primaryAction,
  progressOf,
  ROUTE_SEGMENTS,
  routeProgressOf,
} from "./camp";
import { awayLine, useAwayNotice } from "./awayNotice";
import "./popover.css";

const ignore = () => undefined;

/**
 * Watches every snapshot the store takes (not just the rendered ones) for a completed focus
 * period, and drops the marker again after its five seconds.
 */
function useCompletionMarker(): [CompletionMarker | null, () => void] {
  const [marker, setMarker] = useState<CompletionMarker | null>(null);
  useEffect(() => {
    let previous: TimerSnapshot = timer.store.get();
    return timer.store.subscribe(() => {
      const next = timer.store.get();
      const seen = detectCompletion(previous, next, Date.now());
      previous = next;
      if (seen) setMarker(seen);
    });
  }, []);
  useEffect(() => {
    if (!marker) return;
    const left = Math.max(0, marker.completedAtMs + COMPLETE_MS - Date.now());
    const id = setTimeout(() => setMarker(null), left);
    return () => clearTimeout(id);
  }, [marker]);
  return [marker, () => setMarker(null)];
}

export function PopoverView() {
  const language = useLanguage();
  const t = mainTexts(language);
  useDocumentLanguage(language);
  useTimerSubscription();
  const { data } = useActivity(14);
  const snapshot = useStore(timer.store, (s) => s);
  const theme = useStore(settings.store, (s) => s.pixelTheme);
  const species = useStore(settings.store, (s) => s.petSpecies);
  const [marker, clearMarker] = useCompletionMarker();
  const awayMinutes = useAwayNotice();

  const state = campState(snapshot, marker, Date.now());
  const progress = progressOf(snapshot);
  const route = routeProgressOf(state, progress);
  const filled = filledSegments(route);
  const todaySessions = data.statistics.todaySessions;
  const texts = campTexts(t, state, snapshot.phase, progress, todaySessions);
  const primary = primaryAction(snapshot);

  const control = (command: string) => () => {
    clearMarker();
    invoke(command).then((reply) => timer.setSnapshot(reply), ignore);
  };
  const open = (command: string) => () => void invoke(command).catch(ignore);

  return (
    <div class="view-root view-popover" data-pixel-theme={theme} data-camp-state={state}>
      <section class="camp" aria-label={t.timerAriaLabel}>
        <header class="camp-hud">
          <div class="camp-heading">
            <h1 class="camp-title">{texts.title}</h1>
            <p class="camp-subtitle">{texts.subtitle}</p>
          </div>
          <span class="camp-tag">{texts.tag}</span>
        </header>

        <div class="camp-scene">
          <div class="camp-panel">
            <p class="camp-note">{texts.note}</p>
            <p class="camp-countdown">{formatCountdown(snapshot.remainingSeconds)}</p>
            <div class="camp-route">
              <div
                class="camp-route-bar"
                role="progressbar"
                aria-label={t.campRoute}
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={Math.round(route * 100)}
              >
                {Array.from({ length: ROUTE_SEGMENTS }, (_, i) => (
                  <span class={i < filled ? "camp-segment is-filled" : "camp-segment"} />
                ))}
              </div>
              <div class="camp-pet" style={{ left: petLeft(route) }}>
                <div class="camp-pet-bob">
                  <PetPortrait
                    species={species}
                    behavior={PET_ANIMATION[state]}
                    class="camp-pet-canvas"
                    label={t.petNames[species] ?? t.petNames.tomato}
                  />
                </div>
              </div>
            </div>
            {awayMinutes === null ? (
              <p class="camp-message">{texts.message}</p>
            ) : (
              <p class="camp-message camp-away" role="status">
                {awayLine(language, awayMinutes)}
              </p>
            )}
          </div>
        </div>

        <div class="camp-controls">
          <button type="button" class="camp-button is-primary" onClick={control(primary.command)}>
            {t[primary.label]}
          </button>
          <button type="button" class="camp-button" onClick={control("timer_skip")}>
            {t.skip}
          </button>
          <button type="button" class="camp-button" onClick={control("timer_reset")}>
            {t.reset}
          </button>
        </div>

        <section class="camp-status" aria-label={t.campStatus}>
          <div class="camp-cell">
            <span class="camp-cell-label">{t.today}</span>
            <span class="camp-cell-value">{todaySessions}</span>
          </div>
          <div class="camp-cell">
            <span class="camp-cell-label">{t.streak}</span>
            <span class="camp-cell-value">
              {data.streak.currentStreakDays}
              {t.daySuffix}
            </span>
          </div>
          <div class="camp-cell">
            <span class="camp-cell-label">{t.focus.toUpperCase()}</span>
            <span class="camp-cell-value">{formatDuration(data.statistics.todayFocusSeconds)}</span>
          </div>
        </section>

        <footer class="camp-links">
          <button type="button" class="camp-link" onClick={open("activity_open")}>
            {t.activityMapLink}
          </button>
          <button type="button" class="camp-link" onClick={open("settings_open")}>
            {t.loadoutLink}
          </button>
        </footer>
      </section>
    </div>
  );
}
