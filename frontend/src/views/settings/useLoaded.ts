// A store-backed control made for one view's life: made when the view first renders, loaded
// once from the start (while the window may still be hidden), its state read like any store.
import { useEffect, useState } from "preact/hooks";
import { type Store, useStore } from "../../stores/store";

type Loadable = { store: Store<object>; load(): Promise<void> };
type StateOf<C> = C extends { store: Store<infer S> } ? S : never;

export function useLoaded<C extends Loadable>(create: () => C): [StateOf<C>, C] {
  const [control] = useState(create);
  useEffect(() => void control.load(), []);
  return [useStore(control.store, (s) => s) as StateOf<C>, control];
}
