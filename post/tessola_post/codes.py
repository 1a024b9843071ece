"""Side types of the case keys KL (left), KR (right), KB (bottom) and KT (top), numbered as
the solver numbers them (its C++ names are kSideFreeSlip ... kSideSpecial), with the words the
report shows for them."""

SIDE_FREE_SLIP = 1
SIDE_NO_SLIP = 2
SIDE_OUTFLOW = 3
SIDE_PERIODIC = 4
SIDE_PRESSURE = 5
SIDE_INFLOW = 6
SIDE_SPECIAL = 7

SIDES: dict[int, str] = {
    SIDE_FREE_SLIP: "free-slip wall",
    SIDE_NO_SLIP: "no-slip wall",
    SIDE_OUTFLOW: "outflow / absorbing",
    SIDE_PERIODIC: "periodic",
    SIDE_PRESSURE: "prescribed pressure",
    SIDE_INFLOW: "generation / inflow",
    SIDE_SPECIAL: "special",
}
