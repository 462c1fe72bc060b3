// The FOCUS tab: the durations and their presets, notifications, and pausing while away.
import { PetPortrait } from "../../pet/Portrait";
import type { AwayPreferencesView } from "./awayPreferences";
import { Stepper, Toggle } from "./controls";
import { activePreset, clampDuration, DURATIONS, type DurationField, PRESETS } from "./model";
import { Panel, type PanelProps } from "./Panel";

export function FocusPanel({
  t,
  draft,
  edit,
  petName,
  selected,
  away,
}: PanelProps & { petName: string; away: AwayPreferencesView }) {
  const preset = activePreset(draft);
  const propose = (field: DurationField, max: number) => (value: number | string) => edit({ [field]: clampDuration(value, max) });
  return (
    <Panel tab="focus" selected={selected}>
      <div class="lo-stage lo-stage-focus">
        <PetPortrait species={draft.petSpecies} behavior="walk" class="lo-stage-pet" label={t.buddyPreview(petName)} />
        <div class="lo-stage-texts">
          <p class="lo-stage-camp">{t.focusRulesPreview}</p>
          <p class="lo-stage-line">{t.focusWorkAndRest(draft.focusMinutes, draft.shortBreakMinutes)}</p>
          <p class="lo-stage-line">{t.focusLongBreakEvery(draft.longBreakInterval)}</p>
        </div>
      </div>

      <h2 class="lo-heading">{t.focusPresets}</h2>
      <div class="lo-presets">
        {PRESETS.map(({ id, label, set }) => (
          <button
            type="button"
            class={preset === id ? "lo-preset is-selected" : "lo-preset"}
            aria-pressed={preset === id}
            onClick={() => edit({ ...set })}
          >
            {t[label] as string}
          </button>
        ))}
        <button type="button" class={preset === "custom" ? "lo-preset is-selected" : "lo-preset"} aria-pressed={preset === "custom"}>
          {t.customPreset}
        </button>
      </div>

      <h2 class="lo-heading">{t.journeyRules}</h2>
      <div class="lo-rules">
        {DURATIONS.map(({ field, label, max }) => (
          <div class="lo-card lo-rule">
            <span class="lo-rule-label">{t[label] as string}</span>
            <Stepper
              label={t[label] as string}
              downLabel={t.stepDown(t[label] as string)}
              upLabel={t.stepUp(t[label] as string)}
              value={draft[field]}
              max={max}
              onPropose={propose(field, max)}
            />
          </div>
        ))}
      </div>

      <div class="lo-card lo-row">
        <span class="lo-row-label">{t.notifications}</span>
        <Toggle label={t.notifications} on={draft.notificationsEnabled} onToggle={() => edit({ notificationsEnabled: !draft.notificationsEnabled })} />
      </div>

      <div class="lo-card lo-row">
        <span class="lo-row-label">{t.pauseWhenAway}</span>
        <Toggle label={t.pauseWhenAway} on={away.pauseWhenAway} disabled={away.busy} onToggle={away.togglePause} />
      </div>
      <div class="lo-card lo-rule lo-away-minutes">
        <span class="lo-rule-label">{t.awayMinutes}</span>
        <Stepper
          label={t.awayMinutes}
          downLabel={t.stepDown(t.awayMinutes)}
          upLabel={t.stepUp(t.awayMinutes)}
          value={away.awayMinutes}
          max={30}
          onPropose={away.proposeMinutes}
        />
      </div>
    </Panel>
  );
}
