// The game's own mesh kinds, added to the engine's mesh library (engine/render/
// mesh_library.h) when the game's types are registered. Object space, +y up, +z forward;
// the transform scales them:
//   barrel           a cylinder with a bulge and two hoops, diameter 1, height 2 along y
//   saw (disc)       a blade with 24 teeth, diameter 2 at the tooth tips, 0.1 thick, on
//                    the x-y plane (its axle is the z axis), with a hub
//   hammer           pivot at the origin, a handle hanging 1 down along -y, and at its end
//                    a head, a drum 0.7 long along z and 0.4 across
//   gate             a colour gate 1 wide (x), 3 high from y = 0, 0.4 deep: two posts and
//                    a lintel around a see-through panel (drawn at half the material's
//                    opacity)
//   arch             a castle gateway 9 wide, 7 high and 1 deep, centred, with battlements
//                    and an opening 6 wide and 5 high at the bottom
//   castle_wall      1 wide (x), 1 high (y, from 0), 0.3 deep, battlements on top
//   castle_tower     diameter 1, 2 high from y = 0, battlements and a cone roof
//   castle_gate      1 wide, 1 high from 0, 0.3 deep, an opening 0.5 wide and 0.6 high
//   crown            a band of diameter 0.5 with five spikes, 0.35 high from y = 0
//   arrow            1 long along z (tip at +0.5), shaft, head and feathers
// A new piece's mesh is one more builder here and one line in RegisterGameMeshes.
#pragma once

namespace KORVEN {

/// Adds the kinds above to the mesh library; safe to call more than once.
void RegisterGameMeshes();

}  // namespace KORVEN
