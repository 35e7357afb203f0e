/*
 * Defines the words from which random preset names are put together. A StringArray allocates its
 * strings at run time, so the lists are filled by static initialisers, and the static initialiser
 * of another source file must not rely on them being ready. The header has to be included here:
 * its extern declarations give these const objects external linkage, which they would otherwise
 * lack.
 */
#include "core/state/WordLists.h"

namespace velqo
{
// Duplicates ("Free", "Hot") are deliberate: they weight those words in random names.
const juce::StringArray randomNameAdjectives {
    "Free", "Warm", "Bad", "Crazy", "Weird", "Hot", "Sweet", "Soft", "Bright", "Mellow", "Red",
    "Yellow", "Pink", "Blue", "Black", "White", "Orange", "Mint", "Green", "Silver", "Golden",
    "Square", "Smooth", "Triangular", "Circular", "Single", "Double", "Triple", "Salty", "Hot",
    "Spicey", "Sour", "Trippy", "Dry", "Wet", "Wavey", "High", "Low", "Mid", "Medium", "Absolute",
    "Minimum", "Maximum", "Inter", "umop 3pisdn", "Is it", "Strong", "Weak", "Small", "Big", "Average",
    "Amazing", "Sad", "Brutal", "Progressive", "Electric", "Human", "Experimental", "Glitching",
    "Lazy", "Free", "Tight", "Loose", "Wobbly", "Crystal", "Parallel"
};

// The three lists differ in length, so an index must be drawn from the size of the list it is used
// on. Adding or removing a word changes which word a given index, or a seeded random sequence,
// selects.
const juce::StringArray randomNameVerbs {
    "Playing", "Rising", "Fighting", "Sparkling", "Shifting", "Destroying", "Melting", "Stinging",
    "Smoking", "Singing", "Puzzling", "Flaming", "Roaring", "Rumbling", "Rambling", "Clinking",
    "Soothing", "Grinding", "Malt", "Calming", "Trying", "Crying", "Soaring", "Spanking", "Rubbing",
    "Pitching", "Bending", "Skewing", "Splatting", "Spitting", "Sliding", "Flipping", "Cooking",
    "Frying", "Steaming", "Swimming", "Floating", "Diving", "Jumping", "Grooving", "Slaying",
    "Growling", "Grunting", "Twerking", "Flowering", "Blooming", "Raining", "Snowing", "Blowing",
    "Tweaking", "Screaming", "Whispering", "Freezing", "Blastin'", "Blazing", "Raging", "Swearing",
    "Sweating", "Ringing", "Screaching", "Boiling", "Whistling", "Kvetching", "Trapping", "Turning",
    "Spinning", "Slipping", "Skiing", "Riding", "Sloping", "Slapping", "Opening", "Closing",
    "Finishing", "Saving", "Holding", "Cuddling", "Hugging", "Snuggling", "Snorkeling", "Tickeling",
    "Scratching", "Striving", "Hustling", "Troubling", "Asking"
};

// Entries are not all plain letters: "G&T" here, "Blastin'" among the verbs and "Is it" among the
// adjectives. Code that splits a name at spaces, or uses it in markup or a file name, has to allow
// for that.
const juce::StringArray randomNameNouns {
    "Superstition", "Tube", "Whatever", "Mind", "Wobble", "Chaos", "Bang", "Sound", "Finish", "Order",
    "Banana", "Pineapple", "Apple", "Peach", "Strawberry", "Boar", "Pug", "Pacarana", "Axolotl", "Bat",
    "Rat", "Scotch", "Gin", "G&T", "Stout", "Ale", "Pint", "Sloth", "Cock", "Weed", "Diamond", "Pearl",
    "Emerald", "Ruby", "Crab", "Saussage", "Shrimp", "Squid", "Wiener", "Bottle", "Band", "Cliff",
    "Rock", "Hole", "Cave", "Drop", "Dive", "Spang", "Bazinga", "Twang", "Arse", "Machine", "Shizzle",
    "Twizzle", "Fizzle", "Sizzle", "Melons", "Jugs", "Choice", "Pizza", "Salami", "Cheese", "Kebab",
    "Sushi", "Burger", "Steak", "Rice", "Potato", "Noodle", "Pumpkin", "Corn", "Dust", "Carrot",
    "Squash", "Serve", "Surf", "Turf", "Smurf", "Mushroom", "Salt", "Pepper", "Slap", "Impeachment",
    "Tovald"
};
} // namespace velqo
