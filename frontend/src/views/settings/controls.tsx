// Small controls of the loadout: switch, drop-down, the duration stepper and the slider.
import { useEffect, useRef, useState } from "preact/hooks";
import type { MainTexts } from "../../texts/types";

let nextId = 0;
const useId = (prefix: string) => useRef(`${prefix}-${++nextId}`).current;

export function Toggle(props: { label: string; on: boolean; disabled?: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      class={props.on ? "lo-toggle is-on" : "lo-toggle"}
      aria-label={props.label}
      aria-pressed={props.on}
      disabled={props.disabled}
      onClick={props.onToggle}
    >
      <span class="lo-toggle-knob" />
    </button>
  );
}

export interface Option {
  value: string;
  label: string;
}

/** A button announced as a combo box that opens a list box of options. */
export function Dropdown(props: { label: string; value: string; options: readonly Option[]; onSelect: (value: string) => void }) {
  const [open, setOpen] = useState(false);
  const listId = useId("lo-list");
  const wrapper = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const selected = props.options.find((o) => o.value === props.value);

  // Opening puts the focus on the chosen option so arrows and Enter work from there.
  useEffect(() => {
    if (!open) return;
    const list = wrapper.current?.querySelector<HTMLElement>('[role="option"][aria-selected="true"]')
      ?? wrapper.current?.querySelector<HTMLElement>('[role="option"]');
    list?.focus();
  }, [open]);

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  const choose = (value: string) => {
    props.onSelect(value);
    close(true);
  };

  const onButtonKey = (event: KeyboardEvent) => {
    if (event.key === "ArrowDown" || event.key === "Enter" || event.key === " ") {
      event.preventDefault(); // no synthetic click that would toggle it shut again
      setOpen(true);
    } else if (event.key === "Escape" && open) {
      event.preventDefault();
      close(true);
    }
  };

  const onOptionKey = (event: KeyboardEvent, index: number) => {
    const options = [...(wrapper.current?.querySelectorAll<HTMLElement>('[role="option"]') ?? [])];
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      options[Math.min(options.length - 1, Math.max(0, index + step))]?.focus();
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      choose(props.options[index].value);
    } else if (event.key === "Escape") {
      event.preventDefault();
      close(true);
    } else if (event.key === "Tab") {
      close(false);
    }
  };

  const onFocusOut = (event: FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    if (!next || !wrapper.current?.contains(next)) setOpen(false);
  };

  return (
    <div class="lo-dropdown" ref={wrapper} onFocusOut={onFocusOut}>
      <button
        ref={button}
        type="button"
        class="lo-dropdown-button"
        role="combobox"
        aria-label={props.label}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={listId}
        onClick={() => setOpen(!open)}
        onKeyDown={onButtonKey}
      >
        <span>{selected ? selected.label : props.value}</span>
        <span class="lo-dropdown-caret" aria-hidden="true">
          ▾
        </span>
      </button>
      <ul id={listId} class="lo-dropdown-list" role="listbox" aria-label={props.label} hidden={!open}>
        {props.options.map((option, index) => (
          <li
            role="option"
            tabIndex={-1}
            class={option.value === props.value ? "lo-option is-selected" : "lo-option"}
            aria-selected={option.value === props.value}
            onClick={() => choose(option.value)}
            onKeyDown={(event) => onOptionKey(event, index)}
          >
            {option.label}
          </li>
        ))}
      </ul>
    </div>
  );
}

/**
 * − / number / +. While the field has the focus it keeps what the person typed (so that
 * clearing it to type a new number works); the stored value is always the clamped one.
 */
export function Stepper(props: {
  label: string;
  downLabel: string;
  upLabel: string;
  value: number;
  max: number;
  onPropose: (value: number | string) => void;
}) {
  const [text, setText] = useState<string | null>(null);
  return (
    <div class="lo-stepper">
      <button type="button" class="lo-step" aria-label={props.downLabel} onClick={() => props.onPropose(props.value - 1)}>
        −
      </button>
      <input
        type="number"
        class="lo-step-field"
        aria-label={props.label}
        min={1}
        max={props.max}
        step={1}
        inputMode="numeric"
        value={text ?? String(props.value)}
        onInput={(event) => {
          const raw = (event.currentTarget as HTMLInputElement).value;
          setText(raw);
          props.onPropose(raw);
        }}
        onBlur={() => setText(null)}
      />
      <button type="button" class="lo-step" aria-label={props.upLabel} onClick={() => props.onPropose(props.value + 1)}>
        +
      </button>
    </div>
  );
}

/** A percentage range with its value shown beside its heading. */
export function Slider(props: { t: MainTexts; label: string; min: number; max: number; value: number; onChange: (value: number) => void }) {
  const percent = Math.max(0, Math.min(100, props.value));
  return (
    <div class="lo-slider">
      <div class="lo-slider-head">
        <h2 class="lo-heading">{props.label}</h2>
        <span class="lo-slider-value">{props.t.percent(props.value)}</span>
      </div>
      <div class="lo-slider-track">
        <span class="lo-slider-fill" style={{ width: `${percent}%` }} />
        <input
          type="range"
          aria-label={props.label}
          min={props.min}
          max={props.max}
          step={1}
          value={props.value}
          onInput={(event) => props.onChange(Number((event.currentTarget as HTMLInputElement).value))}
        />
      </div>
    </div>
  );
}
