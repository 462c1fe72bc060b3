import { formatCountdown, formatDuration } from "../format/time";
import { PetPortrait } from "../pet/Portrait";
import { useActivity } from "../stores/activity";
import { settings } from "../stores/settings";
import { useStore } from "../stores/store";
import { timer, useTimerSubscription } from "../stores/timer";
import { useTexts } from "../texts/language";
import { ThemedRoot } from "./Placeholder";

// Placeholder until the journey view lands: live countdown, pet and today's figures.
export function PopoverView() {
  const t = useTexts();
  useTimerSubscription();
  const { data } = useActivity(14);
  const remaining = useStore(timer.store, (s) => s.remainingSeconds);
  const phase = useStore(timer.store, (s) => s.phase);
  const species = useStore(settings.store, (s) => s.petSpecies);
  const phaseName = { idle: t.ready, focus: t.focus, shortBreak: t.shortBreak, longBreak: t.longBreak }[phase] ?? t.ready;
  return (
    <ThemedRoot kind="popover">
      <section class="placeholder pixel-panel" aria-label={t.timerAriaLabel}>
        <h1 class="pixel-title">{t.newJourney}</h1>
        <p class="pixel-label">{phaseName}</p>
        <p class="pixel-countdown">{formatCountdown(remaining)}</p>
        <PetPortrait species={species} class="placeholder-pet" />
        <p class="pixel-muted">
          {t.today} {data.statistics.todaySessions} · {formatDuration(data.statistics.todayFocusSeconds)}
        </p>
      </section>
    </ThemedRoot>
  );
}
