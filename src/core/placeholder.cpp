// placeholder until the game classes land
