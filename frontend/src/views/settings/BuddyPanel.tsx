// The BUDDY tab: the pet, the colour theme, where the pet lives, its speed and opacity.
import { PetPortrait } from "../../pet/Portrait";
import { phaseName } from "../popover/camp";
import { Slider } from "./controls";
import { HABITATS, modeLabel, PETS, THEMES, themeLabel } from "./model";
import { Panel, type PanelProps } from "./Panel";

export function BuddyPanel({ t, draft, edit, petName, phase, selected }: PanelProps & { petName: string; phase: string }) {
  return (
    <Panel tab="buddy" selected={selected}>
      <div class="lo-stage">
        <PetPortrait species={draft.petSpecies} behavior="idle" class="lo-stage-pet" label={t.buddyPreview(petName)} />
        <div class="lo-stage-texts">
          <p class="lo-stage-camp">{t.buddyCamp(petName)}</p>
          <p class="lo-stage-line">{t.previewModeAndPhase(modeLabel(t, draft.displayMode), phaseName(t, phase))}</p>
          <p class="lo-stage-line">{t.previewTheme(themeLabel(t, draft.pixelTheme))}</p>
        </div>
      </div>

      <h2 class="lo-heading">{t.buddyRoster}</h2>
      <div class="lo-pets" role="group" aria-label={t.petChoices}>
        {PETS.map((species) => {
          const name = t.petNames[species];
          return (
            <button
              type="button"
              class={draft.petSpecies === species ? "lo-pet is-selected" : "lo-pet"}
              aria-label={name}
              aria-pressed={draft.petSpecies === species}
              data-tip={name}
              onClick={() => edit({ petSpecies: species })}
            >
              <PetPortrait species={species} behavior="idle" class="lo-pet-canvas" />
            </button>
          );
        })}
      </div>

      <h2 class="lo-heading">{t.worldPalette}</h2>
      <div class="lo-swatches" role="group" aria-label={t.pixelTheme}>
        {THEMES.map(({ value, swatch }) => (
          <button
            type="button"
            class={draft.pixelTheme === value ? "lo-swatch is-selected" : "lo-swatch"}
            style={{ background: swatch }}
            aria-label={t.themeLabels[value]}
            aria-pressed={draft.pixelTheme === value}
            title={t.themeLabels[value]}
            onClick={() => edit({ pixelTheme: value })}
          />
        ))}
      </div>

      <h2 class="lo-heading">{t.habitat}</h2>
      <div class="lo-habitats" role="group" aria-label={t.displayMode}>
        {HABITATS.map(({ value, icon, label }) => (
          <button
            type="button"
            class={draft.displayMode === value ? "lo-habitat is-selected" : "lo-habitat"}
            aria-pressed={draft.displayMode === value}
            onClick={() => edit({ displayMode: value })}
          >
            <span class="lo-habitat-icon" aria-hidden="true">
              {icon}
            </span>
            <span>{t[label] as string}</span>
          </button>
        ))}
      </div>

      <Slider t={t} label={t.petSpeed} min={0} max={100} value={draft.petSpeed} onChange={(v) => edit({ petSpeed: v })} />
      <Slider t={t} label={t.petOpacity} min={20} max={100} value={draft.petOpacity} onChange={(v) => edit({ petOpacity: v })} />
    </Panel>
  );
}
